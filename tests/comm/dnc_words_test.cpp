// How a DNC send reads a line: the control-word test, the call remainder, the repeat count and the
// end test.
#include <gtest/gtest.h>

#include "comm/dnc_words.h"
#include "editor/nc_numbers.h"

// Call words beat GOTO and GOTO beats M99. GOTO, M99 and M30 are found even inside parentheses,
// but a call word counts only before the comment. M30 and M02 give OptionReturn only with m02AsM99
// set and a level above 0; the one-digit M2 gives Send here.
TEST(DncWords, ControlWordTestInItsOrder) {
  using C = DncControl;
  struct Case {
    const char* line;
    bool m02AsM99;
    // Nesting level: at 0, M30 stays Send even with m02AsM99 set.
    int level;
    DncControl want;
  } cases[] = {
      {"M98 P1000", false, 0, C::Call},
      {"N10 G90 M198 P1000 L2", false, 0, C::Call},
      {"G65 P9010 A1.", false, 0, C::Call},
      {"M98 P1000 (LOOP)", false, 0, C::Call},
      {"(M98 P1000)", false, 0, C::Send},
      {"G01 X10 (CALL M98)", false, 0, C::Send},
      // Every call word it holds must stand before the comment.
      {"M98 P1 (G65)", false, 0, C::Send},
      {"M98 P1000 GOTO 10", false, 0, C::Call},
      {"GOTO 10", false, 0, C::Goto},
      {"(GOTO 10)", false, 0, C::Goto},
      {"M99 GOTO 10", false, 0, C::Goto},
      {"M99", false, 0, C::Return},
      {"G00 (M99)", false, 1, C::Return},
      {"(M98) M99", false, 1, C::Return},
      {"M30", true, 1, C::OptionReturn},
      {"M02", true, 2, C::OptionReturn},
      {"(END M30)", true, 1, C::OptionReturn},
      {"M30", true, 0, C::Send},
      {"M30", false, 1, C::Send},
      {"M2", true, 1, C::Send},
      {"G01 X1", true, 1, C::Send},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DncControlWord(c.line, c.m02AsM99, c.level), c.want) << c.line << " level " << c.level;
}

// M98 is cut out and the blanks around it stay, so "N10 G90 M98 P1000" leaves two spaces. Every
// M98 goes; with both words on one line only the M98 is cut. A G65 line gives the pending text
// alone.
TEST(DncWords, CallRemainder) {
  struct Case {
    const char* line;
    const char* pending;
    const char* rest;
  } cases[] = {
      {"N10 G90 M98 P1000", "", "N10 G90  P1000"},
      {"M198 P1000 L3", "", " P1000 L3"},
      {"M98 P1 M98 P2", "", " P1  P2"},
      // With both words the M98 removal stands.
      {"M198 M98 P1", "", "M198  P1"},
      {"G65 P9010 A1.", "G90", "G90"},
      {"G65 P9010 L2", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DncCallRemainder(c.line, c.pending), c.rest) << c.line;
}

// The L count is read only up to the first "(", so an L behind a comment gives no count. Digits
// stop at the first non-digit ("L03X" gives 3), and L0 comes back as 0, not as absent.
TEST(DncWords, RepeatCount) {
  struct Case {
    const char* rest;
    std::optional<int> count;
  } cases[] = {
      {" P1000 L3", 3},       {" P1000 L3 (LOOP)", 3}, {" P1000 (LOOP)", std::nullopt},
      {" P1000 (L2) L3", std::nullopt},                {" P1000", std::nullopt},
      {" P1000 L03X", 3},     {" P1000L12", 12},       {"", std::nullopt},
      {" P1000 L0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DncRepeatCount(c.rest), c.count) << c.rest;
  // An L with no number behind it cannot be read.
  EXPECT_THROW(DncRepeatCount(" P1000 L"), nc_numbers::UnreadableNumber);
  // An L followed by a non-digit throws rather than giving no count.
  EXPECT_THROW(DncRepeatCount(" P1000 LX"), nc_numbers::UnreadableNumber);
}

// Only text between "(" and its ")" is skipped; an unclosed "(" hides nothing, so "(M2" ends the
// run. M21 and M20 do not count, and in "M20 M2" the later M2 is not reached.
TEST(DncWords, EndTest) {
  struct Case {
    const char* line;
    bool ends;
  } cases[] = {
      {"M30", true},
      {"G00 M02", true},
      {"%", true},
      {"G01 X10 (END M30)", false},
      {"M30 (END)", true},
      {"(A) M30", true},
      {"G04 (M02", true},
      {"G04 (A) M02 (B)", true},
      {"M21", false},
      {"G00 M2", true},
      {"M2 X1", true},
      {"M20 M2", false},  // only the first M2 counts
      {"(M2)", false},
      {"(M2", true},
      {"G01 X1", false},
      {"M30) (X", true},
      {"(X%)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DncEndsRun(c.line), c.ends) << c.line;
}

#include <gtest/gtest.h>

#include <string>

#include "comm/eia_check.h"
#include "comm/send_filter.h"
#include "support/temp_folder.h"
#include "util/cp932.h"

namespace {

struct Case {
  const char* name;
  std::string line;
  std::string out;  // bytes sent
  bool whole = true;  // false: the line is skipped with its line end
  bool cutAfterComment = true;
  bool noSeq = false;
  bool noF = false;
  std::string skip = {};
};

class SendFilter : public ::testing::TestWithParam<Case> {};

TEST_P(SendFilter, SendsWhatTheRulesLeave) {
  const Case& c = GetParam();
  SendFilterSettings s;
  s.CutAfterComment = c.cutAfterComment;
  s.NoSeqNumber = c.noSeq;
  s.NoFDecimal = c.noF;
  s.SkipText = c.skip;
  std::string out;
  bool inComment = false;
  EXPECT_EQ(FilterSendLine(c.line, 0, s, out, inComment), c.whole);
  EXPECT_EQ(out, c.out);
}

const Case kCases[] = {
    {"plain", "G00X0Y0", "G00X0Y0"},
    {"empty", "", ""},
    // comments and the text after ";" or "'"
    {"semicolonInsideComment", "G00X0(AB;1)", "G00X0(AB;1)"},
    {"semicolonCutsTheRest", "G00X0;AB", "G00X0"},
    {"quoteCutsTheRest", "G01'X(1)", "G01"},
    {"semicolonKeptWithOption", "G00X0;AB", "G00X0;AB", true, false},
    {"closingParenIsOutside", "(A)'B", "(A)"},
    // "%"
    {"percentAloneSkipsTheLine", "%", "", false},
    {"percentInLineDropped", "%G00", "G00"},
    {"percentInCommentSent", "(5%)", "(5%)"},
    // TAB
    {"tabDropped", "G00\tX0", "G00X0"},
    {"tabInCommentDropped", "(A\tB)", "(AB)"},
    // sequence numbers
    {"seqNumberDropped", "N10G00X0", "G00X0", true, true, true},
    {"seqNumberOnlyAtStart", "G00N10", "G00N10", true, true, true},
    {"seqNumberKeptWithoutOption", "N10G00", "N10G00"},
    {"seqNumberDigitsOnlyRightAfterN", "N10G1N2", "G1N2", true, true, true},
    // the never-sent text
    {"skipTextBecomesBlanks", "XABY", "X  Y", true, true, false, false, "AB"},
    {"skipTextEveryOccurrence", "ABXAB", "  X  ", true, true, false, false, "AB"},
    // F-word decimal point
    {"fPointAtEndDropped", "G01X1.F100.", "G01X1.F100", true, true, false, true},
    {"fFractionKept", "G01F1.5X2", "G01F1.5X2", true, true, false, true},
    {"fWordEndsAtNextWord", "G01F100X10.", "G01F100X10.", true, true, false, true},
    {"fWordBeforeComment", "F100(FEED)", "F100(FEED)", true, true, false, true},
    {"fBlankAfterDigitsDropped", "F100 X1.", "F100X1.", true, true, false, true},
    {"fPointBeforeBlankDropped", "F100. X1", "F100 X1", true, true, false, true},
    {"fPointBeforeCommentDropped", "F100.(A)", "F100(A)", true, true, false, true},
    {"fFractionThenPointDropped", "F1.5.", "F1.5", true, true, false, true},
    {"fTwoWords", "F100.F200.", "F100F200", true, true, false, true},
    {"fInsideCommentIgnored", "(F1.)X1.", "(F1.)X1.", true, true, false, true},
    {"fPointKeptWithoutOption", "F100.", "F100."},
    // a double-byte character goes out whole, its second byte ("F", 0x46) is no F word
    {"doubleByteTrailIsNoFWord", std::string("\x83\x46.", 3) + "X", std::string("\x83\x46.", 3) + "X", true, true,
     false, true},
};

INSTANTIATE_TEST_SUITE_P(Rules, SendFilter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(SendFilterState, CommentStateRunsToTheLineEndAndTailIsLeftOut) {
  SendFilterSettings s;
  s.CutAfterComment = true;
  std::string out;
  bool inComment = false;
  EXPECT_TRUE(FilterSendLine("G0(AB\n", 1, s, out, inComment));
  EXPECT_EQ(out, "G0(AB");
  EXPECT_TRUE(inComment);
  // A line without "(" is never inside a comment.
  out.clear();
  EXPECT_TRUE(FilterSendLine("X1;Y", 0, s, out, inComment));
  EXPECT_EQ(out, "X1");
  EXPECT_FALSE(inComment);
}

TEST(SendFilterState, FromSettings) {
  TCommSetting set;
  TOptionValues o;
  set.SendSkipText = "ＡＢ";
  set.SendNoFDecimal = "Y";
  set.SendNoSeqNumber = "N";
  o.SendAfterComment = "Y";
  SendFilterSettings s = SendFilterSettings::From(set, o);
  EXPECT_EQ(s.SkipText, cp932::toCp932("ＡＢ"));
  EXPECT_TRUE(s.NoFDecimal);
  EXPECT_FALSE(s.NoSeqNumber);
  EXPECT_FALSE(s.CutAfterComment);
  o.SendAfterComment = "N";
  EXPECT_TRUE(SendFilterSettings::From(set, o).CutAfterComment);
}

// A never-sent text can only match what a line sent holds, and no line holds a character that code
// page 932 lacks: such a text matches nothing rather than the "?" it would turn into. Also when a
// "Setting.ini" written as UTF-8 with its mark, or a value stored as the mark and UTF-8, holds it.
TEST(SendFilterState, ASkipTextThatCodePage932CannotHoldMatchesNothing) {
  TempFolder dir;
  const std::string path = dir.file("Setting.ini");
  struct Case {
    const char* name;
    std::string file;
    std::string skip;  // what the filters match, code page 932
  } cases[] = {
      {"waveDashInUtf8File", "\xEF\xBB\xBF[Send1]\r\nSendMsg=〜\r\n", ""},
      {"accentInUtf8File", "\xEF\xBB\xBF[Send1]\r\nSendMsg=É\r\n", ""},
      {"partlyHeldInUtf8File", "\xEF\xBB\xBF[Send1]\r\nSendMsg=(〜)\r\n", ""},
      {"markedValueInCp932File", "[Send1]\r\nSendMsg=\xEF\xBB\xBF〜\r\n", ""},
      {"questionMarkInUtf8File", "\xEF\xBB\xBF[Send1]\r\nSendMsg=?\r\n", "?"},
      {"kanjiInUtf8File", "\xEF\xBB\xBF[Send1]\r\nSendMsg=(工具)\r\n", cp932::toCp932("(工具)")},
      {"kanjiInCp932File", "[Send1]\r\nSendMsg=" + cp932::toCp932("(工具)") + "\r\n", cp932::toCp932("(工具)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(path, c.file);
    const TCommSetting set = config::readCommSetting(path, 1);
    EXPECT_EQ(SendFilterSettings::From(set, TOptionValues{}).SkipText, c.skip);
  }
}

// What an EIA send refuses: the first character that the filters leave outside a comment and that
// EIA cannot write, judged on the bytes that would be written.
struct EiaCase {
  const char* name;
  std::string line;
  std::string refused;  // "" when the line goes
  bool cutAfterComment = true;
  std::string skip = {};
  bool inComment = false;  // the comment state at the start of the line
};

class EiaRefusal : public ::testing::TestWithParam<EiaCase> {};

TEST_P(EiaRefusal, FindsTheFirstCharacterThatCannotGoOut) {
  const EiaCase& c = GetParam();
  SendFilterSettings s;
  s.CutAfterComment = c.cutAfterComment;
  s.SkipText = cp932::toCp932(c.skip);
  const std::string line = cp932::toCp932(c.line);
  EXPECT_EQ(cp932::toUtf8(FirstUnwritable(line, 0, s, c.inComment, EiaWritable)), c.refused);
}

const EiaCase kEiaCases[] = {
    {"hash", "G65P9010A#1", "#"},
    {"lowerCase", "g01 x10.", "g"},
    {"firstOfSeveral", "X=1*[2]", "="},
    {"kanji", "X1工", "工"},
    {"kana", "X1ｱ", "ｱ"},
    {"allWritable", "O1000(MAIN) G01X-1.5Y+2,/&", ""},
    {"insideComment", "X1(#1=g 工具)", ""},
    {"afterTheComment", "X1(A)#1", "#"},
    {"commentOpenFromTheLineBefore", "#1)X(A)", "", true, {}, true},
    {"noCommentInALineWithoutParenthesis", "#1)X", "#", true, {}, true},
    {"tab", "X1\tY2", ""},
    {"carriageReturn", "X1\r", ""},
    {"percentIsDropped", "%X1", ""},
    {"cutAtSemicolon", "X1;#1", ""},
    {"semicolonSentWithOption", "X1;A", ";", false},
    {"skipTextBecomesBlanks", "X#1", "", true, "#"},
};

INSTANTIATE_TEST_SUITE_P(Eia, EiaRefusal, ::testing::ValuesIn(kEiaCases),
                         [](const ::testing::TestParamInfo<EiaCase>& i) { return std::string(i.param.name); });

TEST(EiaRefusal, ThePauseByteIsNoCharacterOfItsOwnButDc1ToDc4Are) {
  EXPECT_FALSE(EiaWritable("\x93"));
  for (const char* dc : {"\x11", "\x12", "\x13", "\x14"}) EXPECT_TRUE(EiaWritable(dc));
  EXPECT_FALSE(EiaWritable("\x83\x41"));  // its second byte is "A", but the character is none
}

TEST(EiaRefusal, TheRefusalNamesLineAndCharacter) {
  const UnwritableCharacter hash(12, "#");
  EXPECT_EQ(hash.LogText(), "  EIAｺｰﾄﾞにない文字｢#｣(12行目)の為送信中止\n");
  EXPECT_EQ(hash.Message(), "EIAｺｰﾄﾞで送信できない文字｢#｣があります｡(12行目)\n送信を中止します｡");
  EXPECT_EQ(UnwritableCharacter(3, cp932::toCp932("工")).shown, "工");
  EXPECT_EQ(UnwritableCharacter(3, "\x1b").shown, "0x1B");
}

// A code without double-byte characters leaves one in a comment out whole: its second byte
// ("H", 0x48, of 工) would otherwise go out as a letter.
TEST(SendFilterState, ASingleByteCodeLeavesDoubleByteCharactersOutWhole) {
  SendFilterSettings s;
  s.SingleByteCode = true;
  std::string out;
  bool inComment = false;
  EXPECT_TRUE(FilterSendLine(cp932::toCp932("X1(工具A)"), 0, s, out, inComment));
  EXPECT_EQ(out, "X1(A)");
  out.clear();
  FilterCallRemainder(cp932::toCp932("G90(工)"), s, false, out);
  EXPECT_EQ(out, "G90()");
}

// A lead byte without a second byte after it (text of another code read as code page 932: the
// UTF-8 of "面取" ends in 0x96) is a character of its own: the ")" after it still ends the comment,
// or the NC would skip the rest of the block, and what follows is judged outside the comment.
TEST(SendFilterState, ALeadByteTakesNoParenthesisForItsSecondByte) {
  SendFilterSettings s;
  s.SingleByteCode = true;
  std::string out;
  bool inComment = false;
  EXPECT_TRUE(FilterSendLine("X1(AB\x96)Y2", 0, s, out, inComment));
  EXPECT_EQ(out, "X1(AB)Y2");
  EXPECT_FALSE(inComment);
  out.clear();
  FilterCallRemainder("G90(\x96)X1", s, false, out);
  EXPECT_EQ(out, "G90()X1");
  EXPECT_EQ(FirstUnwritable("X1(\x96)#1", 0, s, false, EiaWritable), "#");
}

}  // namespace

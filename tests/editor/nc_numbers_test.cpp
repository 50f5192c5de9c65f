// Number texts of NC words: runs of number characters, the header and sequence numbers, and
// whole numbers.
#include <gtest/gtest.h>

#include "editor/nc_numbers.h"

using namespace nc_numbers;

// NumberBehind skips spaces after the word, keeps spaces inside the number ("10 00"), stops before
// a parenthesised comment, gives an empty view when nothing follows and nullopt when the word is
// absent.
TEST(NcNumbers, NumberBehindAWord) {
  struct Case {
    const char* line;
    const char* word;
    std::optional<std::string> number;
  } cases[] = {
      {"M98 P1000 L2", "P", "1000"},      {"M98 P 0100", "P", "0100"},  {"M98 P#100", "P", "#100"},
      {"G65 P", "P", ""},                 {"IF[#1GT2]GOTO 20", "GOTO", "20"},
      {"GOTO10 (X)", "GOTO", "10"},       {"G01 X1", "P", std::nullopt}, {"M98 P10 00", "P", "10 00"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> got = NumberBehind(c.line, c.word);
    // The view becomes an optional string so that nullopt and an empty number stay distinct in the
    // comparison.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.number) << c.line;
  }
}

// ItemNumberText cuts at '(' and at ';' and trims, but keeps words after a space;
// LineHeaderNumberText cuts at '(' only, so "1000;" keeps its semicolon.
TEST(NcNumbers, HeaderAndSequenceNumberTexts) {
  EXPECT_EQ(ItemNumberText("O1000(MAIN)"), "1000");
  EXPECT_EQ(ItemNumberText(":2000;X"), "2000");
  EXPECT_EQ(ItemNumberText("O1000 (A;B)"), "1000");
  EXPECT_EQ(ItemNumberText("O1000 MAIN"), "1000 MAIN");
  EXPECT_EQ(ItemNumberText("O"), "");
  EXPECT_EQ(LineHeaderNumberText("O1000 (SUB)  "), "1000");
  EXPECT_EQ(LineHeaderNumberText("O1000;"), "1000;");
  EXPECT_EQ(SequenceNumberText("N20#1=5"), "20");
  EXPECT_EQ(SequenceNumberText("N 30 G01"), "30");
  EXPECT_EQ(SequenceNumberText("NEXT"), "");
  EXPECT_EQ(SequenceNumberText("N"), "");
}

TEST(NcNumbers, WholeNumbers) {
  EXPECT_EQ(WholeNumber("0100"), 100);
  EXPECT_EQ(WholeNumber("-5"), -5);
  EXPECT_EQ(WholeNumber("2147483647"), 2147483647);
  // Each text is refused by WholeNumber and throws from ReadWholeNumber: inner spaces, trailing
  // text, a '#' variable, a value beyond int, a lone sign and a decimal point.
  for (const char* bad : {"", "10 00", "1000 MAIN", "1000;", "#1", "99999999999", "-", "1.5"}) {
    EXPECT_FALSE(WholeNumber(bad)) << bad;
    EXPECT_THROW(ReadWholeNumber(bad), UnreadableNumber) << bad;
  }
  // The exception carries the refused text unchanged.
  try {
    ReadWholeNumber("10 00");
  } catch (const UnreadableNumber& e) {
    EXPECT_EQ(e.text, "10 00");
  }
}

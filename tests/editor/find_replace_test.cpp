/*
 * Tests case-insensitive finding upward and downward from the caret, building the find text from a
 * selection, and replacing a single selection or every occurrence. It also tests the date-stamp
 * helpers that strip the zone field from a time format and reduce locale formats to plain quoted
 * separators. All positions are byte offsets into the text.
 */
#include "editor/find_replace.h"

#include <gtest/gtest.h>

#include "editor/date_stamp.h"

namespace {
// Stands for "no hit", so that optional results can sit in plain tables and be compared directly.
constexpr size_t kNone = static_cast<size_t>(-1);
size_t orNone(std::optional<size_t> p) { return p ? *p : kNone; }
}  // namespace

TEST(FindUp, TakesTheOccurrenceStartingClosestBeforeTheCaret) {
  const struct {
    const char* name;
    const char* text;
    const char* what;
    size_t caret;
    size_t expected;
  } cases[] = {
      {"caret inside an occurrence", "N1 G01 X1", "G01", 4, 3},
      {"caret at an occurrence's start skips it", "G01 G01", "G01", 4, 0},
      {"two on the caret's line: the later one", "G01 G01 X1\r\n", "G01", 9, 4},
      {"only an earlier line holds two: the later one", "G01 G01\r\nX1\r\nY2", "G01", 14, 4},
      {"the nearest earlier line wins", "G01\r\nN2 G01\r\nX1", "G01", 15, 8},
      {"letter case ignored", "N1 g01 X1", "G01", 9, 3},
      {"lower-case find text", "N1 G01 X1", "g01", 9, 3},
      {"nothing before the caret", "X1 G01", "G01", 3, kNone},
      {"caret at the start", "G01", "G01", 0, kNone},
      {"occurrence over a line break", "A\r\nB X", "A\r\nB", 5, 0},
      {"multi-byte text around", "（穴）G01（穴）", "g01", 20, 9},
  };
  // Byte offsets explain the multi-byte case. The full-width brackets and the kanji are 3 bytes
  // each in UTF-8, so "（穴）" is 9 bytes and "G01" starts at byte 9.
  for (const auto& c : cases) EXPECT_EQ(orNone(findUp(c.text, c.what, c.caret)), c.expected) << c.name;
}

TEST(FindDown, StartsBehindTheSelectionSoRepeatedFindsWalkThrough) {
  const std::string text = "G01 X1\r\ng01 Y2\r\nG01 Z3";
  std::vector<size_t> hits;
  size_t start = 0, length = 0;
  // Each hit becomes the selection, with its start and length 3, so the next search begins behind
  // it. Each line "G01 X1\r\n" is 8 bytes long, which gives hits at 0, 8 and 16.
  while (auto hit = findDown(text, "G01", start, length)) {
    hits.push_back(*hit);
    start = *hit;
    length = 3;
  }
  EXPECT_EQ(hits, (std::vector<size_t>{0, 8, 16}));
  // A start of 1 with no selection skips the hit at 0. Case folding then finds "g01" at byte 8.
  EXPECT_EQ(orNone(findDown(text, "g01", 1, 0)), 8u);   // "g01 finds G01" and the other way round
  EXPECT_EQ(orNone(findDown(text, "", 0, 0)), kNone);
}

TEST(FindText, FromASelectionLosesItsFirstLineBreakOnly) {
  EXPECT_EQ(findTextFromSelection("G01\r\nX1"), "G01X1");
  // Only the first CR LF pair is removed, and a later one stays.
  EXPECT_EQ(findTextFromSelection("A\r\nB\r\nC"), "AB\r\nC");
  // A lone LF is not removed.
  EXPECT_EQ(findTextFromSelection("A\nB"), "A\nB");
  EXPECT_EQ(findTextFromSelection("G01"), "G01");
}

TEST(Replace, SelectionIsReplacedOnlyWhenItIsTheUpperCaseFindText) {
  const struct {
    const char *selection, *what, *with;
    std::optional<std::string> expected;
  } cases[] = {
      {"G00", "G00", "g01", "G01"},   // the replacement is written in upper case
      {"G00", "g00", "G01", "G01"},   // the find text is compared in upper case
      {"g00", "g00", "G01", std::nullopt},
      {"g00", "G00", "G01", std::nullopt},
      {"", "G00", "G01", std::nullopt},
      {"", "", "G01", std::nullopt},
      {"G00", "G00", "", ""},
  };
  // The selection must equal the find text in upper case, so a lower-case selection never matches.
  // An empty replacement still counts as a replacement and gives "", not `nullopt`.
  for (const auto& c : cases)
    EXPECT_EQ(replacementForSelection(c.selection, c.what, c.with), c.expected) << c.selection << "/" << c.what;
}

TEST(Replace, AllReplacesEveryCaseOnceFromTheVeryStart) {
  const struct {
    const char *text, *what, *with, *result;
    size_t count;
  } cases[] = {
      {"G00X1\r\ng00Y2\r\nG00", "g00", "g01", "G01X1\r\nG01Y2\r\nG01", 3},
      {"G00", "G00", "G00G00", "G00G00", 1},   // a replacement holding the find text is not searched again
      {"AAA", "aa", "b", "BA", 1},
      {"X1", "G00", "G01", "X1", 0},
      {"（G00）", "g00", "ｇ01", "（ｇ01）", 1},   // full-width letters keep their case
  };
  for (const auto& c : cases) {
    text::ReplacedSpan span = replaceAllOccurrences(c.text, c.what, c.with);
    // `applySpan` applies the returned span to the original text. Matching does not overlap: "AAA"
    // with "aa" replaces bytes 0..1 and leaves the last "A", so the count is 1.
    EXPECT_EQ(text::applySpan(c.text, span), c.result) << c.text;
    EXPECT_EQ(span.count, c.count) << c.text;
  }
}

TEST(DateStamp, TimeFormatLosesItsZoneAndTheCommentIsBracketed) {
  const struct {
    const char *format, *expected;
  } cases[] = {
      {"HH:mm:ss t", "HH:mm:ss"},
      {"h:mm:ss AP t", "h:mm:ss AP"},
      {"H時mm分ss秒 t", "H時mm分ss秒"},
      {"t HH:mm", "HH:mm"},
      {"HH'h'mm 'at' t", "HH'h'mm 'at'"},   // quoted letters stay
      {"HH:mm:ss", "HH:mm:ss"},
  };
  // The zone field 't' is removed together with the blank beside it, wherever it stands, while
  // quoted literal letters are kept.
  for (const auto& c : cases) EXPECT_EQ(timeFormatWithoutZone(c.format), c.expected) << c.format;
  EXPECT_EQ(dateComment("2026/12/14"), "( 2026/12/14 )");
  // The time follows the date after one blank, inside "( " and " )".
  EXPECT_EQ(dateComment("2026/12/14", "9:05:07"), "( 2026/12/14 9:05:07 )");
}

TEST(DateStamp, FormatsKeepOnlyWhatTheTapeCodesCarry) {
  const struct {
    const char* format;
    char separator;
    const char* expected;
  } cases[] = {
      {"H時mm分ss秒 t", ':', "H':'mm':'ss"},       // ja: the words become the plain separator
      {"yyyy/MM/dd", '/', "yyyy'/'MM'/'dd"},
      {"HH:mm:ss t", ':', "HH':'mm':'ss"},         // C, de: as they were
      {"h:mm:ss AP t", ':', "h':'mm':'ss' 'AP"},   // en_US: the morning/afternoon field stays
      {"AP h시 m분 s초 t", ':', "AP' 'h':'mm':'ss"},  // ko: a blank beside it, two-digit minutes
      {"Ah:mm:ss", ':', "A' 'h':'mm':'ss"},         // zh: Latin AM/PM needs a blank
      {"ah時m分", ':', "a' 'h':'mm"},
      {"'午後' HH:mm", ':', "HH':'mm"},            // a quoted word before the first field goes
      {"HH'h'mm", ':', "HH'h'mm"},                 // quoted plain letters stay
      {"d. M. yyyy", '/', "d'. 'M'. 'yyyy"},
      {"yyyy年M月d日", '/', "yyyy'/'M'/'d"},
      {"HH:mm 'o''clock'", ':', "HH':'mm' o''clock'"},
  };
  // Every separator becomes a quoted literal. Native words between fields become the given
  // separator, and a trailing word such as the one after 'd' is dropped. Korean single-digit
  // minutes become "mm", and a Latin AM/PM field gets a quoted blank.
  for (const auto& c : cases) EXPECT_EQ(plainStampFormat(c.format, c.separator), c.expected) << c.format;
}

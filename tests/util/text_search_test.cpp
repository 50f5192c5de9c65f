/*
 * Tests the text search helpers: ASCII-only case folding, forward and backward finds, and
 * replace-all expressed as a ReplacedSpan that applySpan puts into the text. A table pins down the
 * edge cases, and a seeded random run compares every start position against naiveAt. The last
 * cases fix the bounds of the span and require UTF-8 matches to start on character boundaries.
 */
#include "util/text_search.h"

#include <gtest/gtest.h>

#include <random>

using text::Encoding;
using text::LetterCase;
constexpr auto npos = std::string_view::npos;

namespace {
// Folds only a to z, by subtracting 32 ('a' 97 to 'A' 65); every other byte is left as it is,
// including those above 0x7F. IgnoreAsciiCase is checked against this same rule.
char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
// Tells whether w matches t at p; it is false when the match would run past the end of t.
bool naiveAt(std::string_view t, std::string_view w, size_t p, LetterCase rule) {
  if (p + w.size() > t.size()) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (rule == LetterCase::Exact ? t[p + i] != w[i] : up(t[p + i]) != up(w[i])) return false;
  return true;
}
}  // namespace

TEST(TextSearch, UpperAsciiChangesOnlyAtoZ) {
  EXPECT_EQ(text::upperAscii("g01 x-1.5 {|}~`@"), "G01 X-1.5 {|}~`@");
  EXPECT_EQ(text::upperAscii("ａｂ é"), "ａｂ é");   // full-width and accented letters stay
}

TEST(TextSearch, ForwardAndBackwardEdges) {
  const struct {
    const char *text, *what;
    size_t at;
    LetterCase rule;
    size_t forward, backward;   // first at or after `at`; last starting before `at`
  } cases[] = {
      {"G01 g01", "G01", 0, LetterCase::IgnoreAsciiCase, 0, npos},
      {"G01 g01", "G01", 1, LetterCase::IgnoreAsciiCase, 4, 0},
      {"G01 g01", "G01", 1, LetterCase::Exact, npos, 0},
      {"G01 g01", "g01", 7, LetterCase::Exact, npos, 4},
      {"G01 g01", "G01", 5, LetterCase::IgnoreAsciiCase, npos, 4},   // backward reaches past `at`
      {"abc", "abcd", 0, LetterCase::Exact, npos, npos},             // longer than the text
      {"abc", "", 1, LetterCase::Exact, npos, npos},                 // empty pattern
      {"abc", "c", 3, LetterCase::Exact, npos, 2},                   // `at` at the end
      {"aaa", "aa", 1, LetterCase::Exact, 1, 0},
      {"aaa", "aa", 3, LetterCase::Exact, npos, 1},
      {"x[y", "[Y", 0, LetterCase::IgnoreAsciiCase, 1, npos},        // '[' is no letter
      {"x{y", "[Y", 0, LetterCase::IgnoreAsciiCase, npos, npos},     // nor does it fold to '{'
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::findForward(c.text, c.what, c.at, c.rule), c.forward) << c.text << " / " << c.what << " @" << c.at;
    EXPECT_EQ(text::findBackward(c.text, c.what, c.at, c.rule), c.backward) << c.text << " / " << c.what << " @" << c.at;
  }
}

// Random texts over a small alphabet, so that candidates, near misses and overlaps are frequent.
TEST(TextSearch, AgreesWithANaiveSearch) {
  // The fixed seed 7 makes every run draw the same 300 texts, so a failure can be reproduced.
  std::mt19937 rng(7);
  const std::string alphabet = "aAbB\r\n";
  for (int round = 0; round < 300; ++round) {
    std::string t, w;
    // Texts are 0 to 39 bytes long and patterns 1 to 3 bytes; below, at runs up to t.size()
    // inclusive.
    for (int i = rng() % 40; i > 0; --i) t += alphabet[rng() % alphabet.size()];
    for (int i = 1 + rng() % 3; i > 0; --i) w += alphabet[rng() % alphabet.size()];
    for (LetterCase rule : {LetterCase::Exact, LetterCase::IgnoreAsciiCase}) {
      for (size_t at = 0; at <= t.size(); ++at) {
        size_t fwd = npos, bwd = npos;
        // Forward takes the first hit at or after at. Backward keeps the last hit whose start lies
        // below at, even when that match runs beyond at.
        for (size_t p = at; p < t.size() && fwd == npos; ++p)
          if (naiveAt(t, w, p, rule)) fwd = p;
        for (size_t p = 0; p < at; ++p)
          if (naiveAt(t, w, p, rule)) bwd = p;
        ASSERT_EQ(text::findForward(t, w, at, rule), fwd) << t << " / " << w << " @" << at;
        ASSERT_EQ(text::findBackward(t, w, at, rule), bwd) << t << " / " << w << " @" << at;
      }
      // Replace-all: the naive left-to-right loop that resumes behind each match.
      std::string expected;
      size_t n = 0;
      // On a match the scan emits "<>" and skips the whole match, so overlaps are not counted:
      // "aaa" with "aa" gives "<>a" and n 1.
      for (size_t p = 0; p < t.size();) {
        if (naiveAt(t, w, p, rule)) {
          expected += "<>";
          p += w.size();
          ++n;
        } else {
          expected += t[p++];
        }
      }
      text::ReplacedSpan span = text::replaceEvery(t, w, "<>", rule, Encoding::Utf8);
      ASSERT_EQ(text::applySpan(t, span), expected) << t << " / " << w;
      ASSERT_EQ(span.count, n);
    }
  }
}

// Matches start at 3 and 10, so end is 10 + 3 = 13, and replacement holds the text from 3 to 13
// with both matches replaced.
TEST(TextSearch, ReplacedSpanCoversFirstToLastMatch) {
  text::ReplacedSpan span = text::replaceEvery("N1 G00 X1 g00 Y2", "G00", "G01", LetterCase::IgnoreAsciiCase,
                                               Encoding::Utf8);
  EXPECT_EQ(span.count, 2u);
  EXPECT_EQ(span.begin, 3u);
  EXPECT_EQ(span.end, 13u);
  EXPECT_EQ(span.replacement, "G01 X1 G01");
  // With no match the count is 0, and applySpan leaves the text as it was.
  text::ReplacedSpan none = text::replaceEvery("N1", "G00", "G01", LetterCase::Exact, Encoding::Utf8);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(text::applySpan("N1", none), "N1");
}

TEST(TextSearch, Utf8MatchesWholeCharactersOnly) {
  // "あ" is E3 81 82; a pattern of valid UTF-8 cannot start inside it.
  EXPECT_EQ(text::applySpan("あいあ", text::replaceEvery("あいあ", "あ", "A", LetterCase::IgnoreAsciiCase, Encoding::Utf8)),
            "AいA");
}

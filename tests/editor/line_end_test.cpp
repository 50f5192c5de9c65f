/*
 * Checks line-end detection: firstLineEnd over a whole text, and a LineEndFinder fed the same text
 * in pieces of 1, 2, 3 and 6 bytes, must give the same kind, with CR LF when the text has no line
 * end. lineEndText gives each kind's bytes, and withLineEnds turns every CR LF, LF and lone CR
 * into the chosen kind.
 */
#include "editor/line_end.h"

#include <gtest/gtest.h>

// The first line end decides, also when the text arrives in pieces of any size (a CR LF may be cut
// between two pieces).
TEST(LineEnd, TheFirstLineEndOfATextWins) {
  struct Case { const char* what; std::string text; LineEnd end; };
  const Case cases[] = {
      {"CR LF", "O1000\r\nG00 X0\r\n", LineEnd::CrLf},
      {"LF", "O1000\nG00 X0\n", LineEnd::Lf},
      {"CR LF first, then LF", "O1000\r\nX1.\nG00 X0\n", LineEnd::CrLf},
      {"LF first, then CR LF", "O1000\nX1.\r\nG00 X0\r\n", LineEnd::Lf},
      {"a lone CR", "O1000\rG00 X0\r\n", LineEnd::Cr},
      {"a CR last", "O1000\r", LineEnd::Cr},
      {"an empty first line", "\nO1000\r\n", LineEnd::Lf},
      {"no line end", "O1000", LineEnd::CrLf},
      {"empty", "", LineEnd::CrLf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstLineEnd(c.text), c.end) << c.what;
    // With 1-byte pieces every CR LF is split between two take calls, so a CR at the end of a
    // piece cannot decide until the next piece or result().
    for (size_t n : {1u, 2u, 3u, 6u}) {
      LineEndFinder finder;
      for (size_t at = 0; at < c.text.size(); at += n) finder.take(std::string_view(c.text).substr(at, n));
      EXPECT_EQ(finder.result(), c.end) << c.what << ", pieces of " << n;
    }
  }
  EXPECT_EQ(lineEndText(LineEnd::CrLf), "\r\n");
  EXPECT_EQ(lineEndText(LineEnd::Lf), "\n");
  EXPECT_EQ(lineEndText(LineEnd::Cr), "\r");
}

TEST(LineEnd, AddedTextTakesTheDocumentsLineEnd) {
  const std::string mixed = "O2000\r\nX1.\nY2.\rM99";
  EXPECT_EQ(withLineEnds(mixed, LineEnd::Lf), "O2000\nX1.\nY2.\nM99");
  EXPECT_EQ(withLineEnds(mixed, LineEnd::CrLf), "O2000\r\nX1.\r\nY2.\r\nM99");
  // "\r\n\r" gives two CRs, not three: the CR LF is one line end, not a CR followed by an LF.
  EXPECT_EQ(withLineEnds("\r\n\r", LineEnd::Cr), "\r\r");
  EXPECT_EQ(withLineEnds("", LineEnd::Lf), "");
}

#pragma once
// A document's own line end: the one that its file's lines end with, which every line break typed,
// pasted or added to it takes, so that a saved file does not mix line ends.
#include <string>
#include <string_view>

enum class LineEnd { CrLf, Lf, Cr };

// The bytes of a line end.
std::string_view lineEndText(LineEnd end);

// Finds a text's first line end from its pieces in order; it looks only until it has found one, so a
// text that ends its first line early costs its first piece only. A CR LF may be split between two
// pieces. A lone CR counts, as it ends a line in the editor.
class LineEndFinder {
 public:
  void take(std::string_view piece);
  // The first line end; CR LF for a text that has none (a new document's).
  LineEnd result() const;

 private:
  bool found_ = false;
  bool pendingCr_ = false;   // the last piece ended in a CR
  LineEnd end_ = LineEnd::CrLf;
};

// The first line end of a whole text, as LineEndFinder finds it.
LineEnd firstLineEnd(std::string_view text);

// The text with each of its line ends (CR LF, LF or a lone CR) made `end`.
std::string withLineEnds(std::string_view text, LineEnd end);

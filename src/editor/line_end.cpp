/*
 * Detects which line end a text uses from its first break, and rewrites every break to a chosen
 * kind. LineEndFinder takes the text in pieces and keeps found_, end_ and pendingCr_ between
 * calls. A CR that ends one piece is settled by the first byte of the next.
 */
#include "editor/line_end.h"

#include <cstring>

std::string_view lineEndText(LineEnd end) {
  switch (end) {
    case LineEnd::Lf: return "\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::CrLf: break;
  }
  return "\r\n";
}

void LineEndFinder::take(std::string_view piece) {
  if (found_ || piece.empty()) return;
  // Example: "a\r" followed by "\nb" gives CrLf, while "a\r" followed by "b" gives Cr.
  if (pendingCr_) {
    found_ = true;
    end_ = piece.front() == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    return;
  }
  // A CR can only start a line end before the first LF.
  const char* p = piece.data();
  const void* lf = std::memchr(p, '\n', piece.size());
  const size_t beforeLf = lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : piece.size();
  if (const void* cr = std::memchr(p, '\r', beforeLf)) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - p);
    if (at + 1 == piece.size()) {
      pendingCr_ = true;
      return;
    }
    found_ = true;
    end_ = p[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
    return;
  }
  if (lf) {
    found_ = true;
    end_ = LineEnd::Lf;
  }
}

LineEnd LineEndFinder::result() const {
  if (found_) return end_;
  // A text with no break gives CrLf. A CR left as its last byte counts as Cr.
  return pendingCr_ ? LineEnd::Cr : LineEnd::CrLf;
}

LineEnd firstLineEnd(std::string_view text) {
  LineEndFinder finder;
  finder.take(text);
  return finder.result();
}

std::string withLineEnds(std::string_view text, LineEnd end) {
  const std::string_view eol = lineEndText(end);
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t at = text.find_first_of("\r\n", pos);
    if (at == std::string_view::npos) break;
    out.append(text, pos, at - pos).append(eol);
    // CR LF is one break, and a lone CR or LF is one break each. With Lf, "a\r\nb\rc" becomes
    // "a\nb\nc".
    pos = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
  }
  out.append(text.substr(pos));
  return out;
}

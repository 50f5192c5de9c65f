#include "util/text_search.h"

#include <cstring>

#include "util/cp932.h"

namespace text {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameAt(const char* p, std::string_view what, LetterCase rule) {
  if (rule == LetterCase::Exact) return std::memcmp(p, what.data(), what.size()) == 0;
  for (std::size_t i = 0; i < what.size(); ++i)
    if (upper(p[i]) != upper(what[i])) return false;
  return true;
}

// The next position at or after from, up to last, that holds one of the two first bytes; memchr keeps
// each candidate until the scan passes it, so the text is read once.
class FirstByteScan {
 public:
  FirstByteScan(std::string_view text, char a, char b) : text_(text), a_(a), b_(b) {}
  std::size_t next(std::size_t from, std::size_t last) {
    if (from > last) return std::string_view::npos;
    if (nextA_ < from || nextA_ == kUnknown) nextA_ = scan(a_, from, last);
    if (a_ == b_) return nextA_;
    if (nextB_ < from || nextB_ == kUnknown) nextB_ = scan(b_, from, last);
    return nextA_ < nextB_ ? nextA_ : nextB_;
  }

 private:
  static constexpr std::size_t kUnknown = std::string_view::npos - 1;
  std::size_t scan(char c, std::size_t from, std::size_t last) const {
    const void* hit = std::memchr(text_.data() + from, static_cast<unsigned char>(c), last + 1 - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : std::string_view::npos;
  }
  std::string_view text_;
  char a_, b_;
  std::size_t nextA_ = kUnknown, nextB_ = kUnknown;
};

FirstByteScan firstByteScan(std::string_view text, std::string_view what, LetterCase rule) {
  char c = what[0];
  return rule == LetterCase::Exact ? FirstByteScan(text, c, c) : FirstByteScan(text, upper(c), lower(c));
}

}  // namespace

std::string upperAscii(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upper(c);
  return u;
}

std::size_t findForward(std::string_view text, std::string_view what, std::size_t from, LetterCase rule) {
  if (what.empty() || what.size() > text.size() || from > text.size() - what.size()) return std::string_view::npos;
  const std::size_t last = text.size() - what.size();
  FirstByteScan scan = firstByteScan(text, what, rule);
  for (std::size_t p = scan.next(from, last); p != std::string_view::npos; p = scan.next(p + 1, last))
    if (sameAt(text.data() + p, what, rule)) return p;
  return std::string_view::npos;
}

std::size_t findBackward(std::string_view text, std::string_view what, std::size_t before, LetterCase rule) {
  if (what.empty() || what.size() > text.size() || before == 0) return std::string_view::npos;
  std::size_t p = text.size() - what.size();
  if (p > before - 1) p = before - 1;
  const bool exact = rule == LetterCase::Exact;
  const char first = exact ? what[0] : upper(what[0]);
  for (;; --p) {
    if ((exact ? text[p] : upper(text[p])) == first && sameAt(text.data() + p, what, rule)) return p;
    if (p == 0) return std::string_view::npos;
  }
}

ReplacedSpan replaceEvery(std::string_view text, std::string_view from, std::string_view to, LetterCase rule,
                          Encoding encoding) {
  ReplacedSpan span;
  if (from.empty() || from.size() > text.size()) return span;
  const std::size_t last = text.size() - from.size();
  FirstByteScan scan = firstByteScan(text, from, rule);
  std::size_t pos = 0;        // where the search resumes
  std::size_t charStart = 0;  // a known first byte of a character, at or before the next candidate
  std::size_t p = scan.next(pos, last);
  while (p != std::string_view::npos) {
    if (encoding == Encoding::Cp932) {
      while (charStart < p)
        charStart += cp932::isLeadByte(static_cast<unsigned char>(text[charStart])) && charStart + 1 < text.size() ? 2 : 1;
      if (charStart != p) {   // the candidate is the second byte of a character
        p = scan.next(charStart, last);
        continue;
      }
    }
    if (!sameAt(text.data() + p, from, rule)) {
      p = scan.next(p + 1, last);
      continue;
    }
    if (span.count == 0) {
      span.begin = p;
      // Room for the rest of the text as it is: enough when the replacement is not longer, so a
      // large text is not copied again while it grows.
      span.replacement.reserve(text.size() - p + (to.size() > from.size() ? (text.size() - p) / 8 : 0));
    } else {
      span.replacement.append(text.data() + pos, p - pos);
    }
    span.replacement.append(to);
    ++span.count;
    pos = charStart = p + from.size();
    span.end = pos;
    p = scan.next(pos, last);
  }
  return span;
}

std::string applySpan(std::string_view text, const ReplacedSpan& span) {
  if (span.count == 0) return std::string(text);
  std::string out;
  out.reserve(text.size() - (span.end - span.begin) + span.replacement.size());
  out.append(text.substr(0, span.begin));
  out.append(span.replacement);
  out.append(text.substr(span.end));
  return out;
}

}  // namespace text

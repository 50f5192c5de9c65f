#pragma once
// Searching and replacing in byte texts: code page 932 bytes for the transfers' filters, the editor's
// UTF-8 for finding and replacing. One left-to-right pass serves every replace-all of the program.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Exact compares bytes; IgnoreAsciiCase treats a to z as A to Z and compares every other byte
// exactly. The folding looks at single bytes, so it suits UTF-8, where no byte of a multi-byte
// character is an ASCII letter; code page 932 texts are searched Exact.
enum class LetterCase { Exact, IgnoreAsciiCase };

// Where a match may begin: at any byte of UTF-8 (a valid pattern cannot match inside a character),
// or only at the first byte of a code page 932 character.
enum class Encoding { Utf8, Cp932 };

// a to z made A to Z; every other byte as it is.
std::string upperAscii(std::string_view s);

// The first match that starts at or after from; npos when there is none (also for an empty what).
std::size_t findForward(std::string_view text, std::string_view what, std::size_t from, LetterCase rule);
// The match that starts closest before `before` (it may reach past it); npos when there is none.
std::size_t findBackward(std::string_view text, std::string_view what, std::size_t before, LetterCase rule);

// The part of a text that a replace-all changes: bytes [begin, end) of the old text become
// `replacement`. Only the span from the first match to the end of the last one is rebuilt, so the
// caller can hand the change to an editor as one edit.
struct ReplacedSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string replacement;
  std::size_t count = 0;   // matches replaced; 0 leaves the text as it was
};

// Every match of from, left to right; each search resumes behind the previous match, so matches never
// overlap and inserted text is never searched again. An empty from matches nothing.
ReplacedSpan replaceEvery(std::string_view text, std::string_view from, std::string_view to, LetterCase rule,
                          Encoding encoding);

// The whole text with the span applied.
std::string applySpan(std::string_view text, const ReplacedSpan& span);

}  // namespace text

/*
 * Wraps the text-search helpers for the editor's find and replace commands. Every search treats A
 * to Z without regard to case, and every replacement is upper-cased first. findDown starts past
 * the current selection so that repeated finds move on.
 */
#include "editor/find_replace.h"

namespace {
constexpr auto kIgnoreCase = text::LetterCase::IgnoreAsciiCase;

std::optional<std::size_t> found(std::size_t p) {
  return p == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(p);
}
}  // namespace

std::string findTextFromSelection(std::string_view selection) {
  std::string s(selection);
  std::size_t crlf = s.find("\r\n");
  // Only the first pair goes: "AB\r\nCD\r\nEF" becomes "ABCD\r\nEF".
  if (crlf != std::string::npos) s.erase(crlf, 2);
  return s;
}

std::optional<std::size_t> findDown(std::string_view text, std::string_view what, std::size_t selectionStart,
                                    std::size_t selectionLength) {
  return found(text::findForward(text, what, selectionStart + selectionLength, kIgnoreCase));
}

std::optional<std::size_t> findUp(std::string_view text, std::string_view what, std::size_t caret) {
  return found(text::findBackward(text, what, caret, kIgnoreCase));
}

std::optional<std::string> replacementForSelection(std::string_view selection, std::string_view what,
                                                   std::string_view with) {
  // The comparison is exact, so with what "abc" a selection "ABC" is replaced and "abc" is not. An
  // empty find text never replaces.
  if (what.empty() || selection != text::upperAscii(what)) return std::nullopt;
  return text::upperAscii(with);
}

text::ReplacedSpan replaceAllOccurrences(std::string_view text, std::string_view what, std::string_view with) {
  return text::replaceEvery(text, what, text::upperAscii(with), kIgnoreCase, text::Encoding::Utf8);
}

#pragma once
// Finding and replacing in the editor's UTF-8 text (byte positions). Finding ignores the case of
// the letters A to Z; replacements are written in upper case.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/text_search.h"

// The find text that a selection gives: the selection without its first CR LF pair, so that two
// selected lines become one text.
std::string findTextFromSelection(std::string_view selection);

// Downwards: the first occurrence at or after the selection's end (its start when nothing is selected).
std::optional<std::size_t> findDown(std::string_view text, std::string_view what, std::size_t selectionStart,
                                    std::size_t selectionLength);

// Upwards: the occurrence that starts closest before the caret (the selection's start); it may reach
// past the caret, so a caret inside an occurrence finds that occurrence.
std::optional<std::size_t> findUp(std::string_view text, std::string_view what, std::size_t caret);

// The single replace: the replacement for the selection when the selection is exactly the find text
// in upper case, else nothing (a lower-case selection is left for the next occurrence).
std::optional<std::string> replacementForSelection(std::string_view selection, std::string_view what,
                                                   std::string_view with);

// Replace all: every occurrence, whatever its case, becomes the replacement in upper case, in one
// pass from the start of the text.
text::ReplacedSpan replaceAllOccurrences(std::string_view text, std::string_view what, std::string_view with);

#pragma once
// The numbers of NC words as the jump search and the DNC send read them: the program number behind
// "P" or in a header, the number behind "GOTO" and sequence numbers. Texts are bytes (code page 932
// or UTF-8: only ASCII characters are examined).
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nc_numbers {

// The characters of a program, GOTO or sequence number text: digits, the blank and "#".
inline constexpr std::string_view kNumberChars = "0123456789 #";

// The text without leading and trailing characters up to code 32.
std::string_view Trim(std::string_view s);

// The run of characters from `set` that starts at pos (empty at or past the end).
std::string_view RunOf(std::string_view s, std::size_t pos, std::string_view set = kNumberChars);

// The trimmed number text directly behind the first `word` of s; nothing when s lacks the word.
std::optional<std::string_view> NumberBehind(std::string_view s, std::string_view word);

// The program number text of an index item's header: the header without its prefix character, up
// to its first "(" or, without one, its first ";", trimmed.
std::string_view ItemNumberText(std::string_view header);

// The program number text of a header line found by reading the lines ("O" or ":" first): from its
// second character up to its first "(", trimmed.
std::string_view LineHeaderNumberText(std::string_view line);

// The sequence number text of a line whose text (leading white space removed) begins with "N":
// the number characters behind the N, cut before the first "#", trimmed.
std::string_view SequenceNumberText(std::string_view trimmedLine);

// The value of a whole decimal number (digits with an optional sign, within the int range);
// nothing for any other text (a blank between digits, letters behind them, an empty text).
std::optional<int> WholeNumber(std::string_view text);

// A number text that should be a whole number and is not.
struct UnreadableNumber : std::runtime_error {
  explicit UnreadableNumber(std::string numberText, int lineNo = 0);
  std::string text;  // the text as it was read
  int line = 0;      // the 1-based line that holds it; 0 when the reader did not know
};

// WholeNumber, or UnreadableNumber with the text when it is none.
int ReadWholeNumber(std::string_view text);

}  // namespace nc_numbers

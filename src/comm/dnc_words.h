#pragma once
// How a DNC send reads one line: which control word decides it, what a call line leaves to be sent,
// how often a call runs, and whether a sent line ends the run. Lines are code page 932 bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class DncControl {
  Call,          // M98, M198 or G65 outside a comment
  Goto,          // GOTO anywhere
  Return,        // M99 anywhere
  OptionReturn,  // M30 or M02 inside a called program, with the option that they return
  Send,          // an ordinary line
};

// The control-word test: the first rule that applies decides.
DncControl DncControlWord(std::string_view line, bool m02AsM99, int level);

// The remainder of a call line: the line without its "M198" words when it holds one, without its
// "M98" words when it holds one (that one stands when both occur); a G65 line keeps `pending`.
std::string DncCallRemainder(std::string_view line, const std::string& pending);

// The passes of a call, read from its remainder: the digits directly behind the first "L";
// nothing (the call runs once) when there is no "L" or a "(" stands before it. Throws
// nc_numbers::UnreadableNumber when no number follows the L.
std::optional<int> DncRepeatCount(std::string_view remainder);

// Whether a sent line ends the run: M02, M30, "%" or an M2 not followed by a digit, outside its
// comment.
bool DncEndsRun(std::string_view line);

// Where the comment that ends a sent line begins: its first ";" or "'" outside parentheses, or
// its "(" that no ")" closes; npos when the line ends in no comment.
std::size_t DncCommentStart(std::string_view sent);

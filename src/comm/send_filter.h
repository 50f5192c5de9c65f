#pragma once
// The character filters that every data line of a send (and of a DNC send) passes before its
// characters go to the byte writer: the never-sent text, comments, "%", TAB, sequence numbers and
// the decimal point of F words.
#include <string>
#include <string_view>

#include "config/comm_setting.h"
#include "config/options.h"

struct SendFilterSettings {
  // Code page 932; every occurrence is sent as blanks. Empty when the set's text holds a character
  // that code page 932 lacks (no line can hold it).
  std::string SkipText;
  bool CutAfterComment = false;  // text after "'" or ";" outside a comment is not sent
  bool NoSeqNumber = false;      // the N word at the start of a line is not sent
  bool NoFDecimal = false;       // the point that ends an F word is not sent
  // The send's code has no double-byte characters (EIA): one in a comment is left out whole, never
  // as a second byte that the code would write as a letter of its own. The send sets it.
  bool SingleByteCode = false;

  static SendFilterSettings From(const TCommSetting& set, const TOptionValues& options);
};

// Filters the first line.size() - tailCut bytes of one editor line (code page 932) and appends the
// bytes to send to out. inComment is the transfer's comment state: the caller clears it at the
// start of the line and it holds the state after the last character examined. Returns false when
// the line is a lone "%", which is skipped whole: no bytes, no line end, no step wait.
bool FilterSendLine(std::string_view line, size_t tailCut, const SendFilterSettings& settings,
                    std::string& out, bool& inComment);

// Filters the pending remainder of a DNC call line, which goes out after the next sent line's
// characters: TAB is never sent and the F-word filter applies (with the comment state that line
// left); every other character goes out unchanged.
void FilterCallRemainder(std::string_view rest, const SendFilterSettings& settings, bool inComment,
                         std::string& out);

// Whether the send's code can write a character (one byte, or two for a double-byte character).
using CharacterTest = bool (*)(std::string_view ch);

// The first character that FilterSendLine would send from the line outside a comment and that
// `writable` turns down, as the line holds it; empty when there is none. inComment is the comment
// state at the start of the line, as FilterSendLine takes it (here it is not changed).
std::string_view FirstUnwritable(std::string_view line, size_t tailCut, const SendFilterSettings& settings,
                                 bool inComment, CharacterTest writable);

// The same for the characters that FilterCallRemainder would send from a call remainder; a comment
// there is one that the remainder's own parentheses open, or that was open at inComment.
std::string_view FirstUnwritableInRemainder(std::string_view rest, const SendFilterSettings& settings, bool inComment,
                                            CharacterTest writable);

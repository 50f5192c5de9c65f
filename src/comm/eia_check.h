#pragma once
// What an EIA send refuses: a character outside a comment that the EIA code cannot write would be
// left out of the program on the wire (G65P9010A#1 would reach the NC as G65P9010A1), so the send
// stops before that line instead.
#include <string>
#include <string_view>

#include "comm/send_filter.h"
#include "comm/send_refusal.h"

// Whether EIA writes the character (one byte, or two for a double-byte character): the bytes of
// its table and DC1 to DC4. CR counts as written: it belongs to the line end, never to the data,
// and EIA ends a block without it.
bool EiaWritable(std::string_view ch);

// A character that the send's code cannot write, outside a comment of an editor line: the send
// stops before the line goes out.
struct UnwritableCharacter : SendRefusal {
  // line: the editor's line (1-based); ch: the character's bytes (code page 932).
  UnwritableCharacter(int line, std::string_view ch);
  int line;
  std::string shown;  // the character as the log and the message name it (UTF-8)

  // "  EIAｺｰﾄﾞにない文字｢#｣(12行目)の為送信中止\n"
  std::string LogText() const override;
  // "EIAｺｰﾄﾞで送信できない文字｢#｣があります｡(12行目)\n送信を中止します｡"
  std::string Message() const override;
};

// Throws UnwritableCharacter for the first character of the editor line lineNo (1-based) that the
// filters would send outside a comment and that EIA cannot write. inComment: the comment state at
// the start of the line.
void CheckEiaLine(int lineNo, std::string_view line, const SendFilterSettings& settings, bool inComment);
// The same for a DNC call remainder that came from the call line lineNo.
void CheckEiaRemainder(int lineNo, std::string_view rest, const SendFilterSettings& settings, bool inComment);

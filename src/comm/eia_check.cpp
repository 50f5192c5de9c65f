/*
 * Refuses an EIA send line whose filtered, non-comment text holds a character that the EIA code
 * cannot write. It does so by throwing UnwritableCharacter, which carries the 1-based line and the
 * character as the log and the message name it.
 */
#include "comm/eia_check.h"

#include "comm/byte_codec.h"
#include "util/cp932.h"

namespace {

// A byte that shows as itself: printable ASCII and the half-width katakana. Control bytes and
// bytes that are no character of code page 932 are named by their value.
bool ShowsAsItself(unsigned char c) { return (c >= 0x20 && c < 0x7F) || (c >= 0xA1 && c <= 0xDF); }

// Callers pass a non-empty character; a double-byte character or a printable byte becomes UTF-8,
// and any other single byte is named by its hex text.
std::string Shown(std::string_view ch) {
  const unsigned char c = static_cast<unsigned char>(ch[0]);
  return ch.size() > 1 || ShowsAsItself(c) ? cp932::toUtf8(ch) : codec::HexText(c);
}

}  // namespace

bool EiaWritable(std::string_view ch) {
  // Double-byte characters are never writable here.
  if (ch.size() != 1) return false;
  const uint8_t c = static_cast<uint8_t>(ch[0]);
  if (c == ctl::CR) return true;
  uint8_t out = 0;
  // Only the success of the encoding matters; the encoded byte in out is discarded.
  return codec::EiaEncode(c, out);
}

UnwritableCharacter::UnwritableCharacter(int lineNo, std::string_view ch)
    : SendRefusal("character without an EIA code"), line(lineNo), shown(Shown(ch)) {}

std::string UnwritableCharacter::LogText() const {
  return "  EIAｺｰﾄﾞにない文字｢" + shown + "｣(" + std::to_string(line) + "行目)の為送信中止\n";
}

std::string UnwritableCharacter::Message() const {
  return "EIAｺｰﾄﾞで送信できない文字｢" + shown + "｣があります｡(" + std::to_string(line) + "行目)\n送信を中止します｡";
}

void CheckEiaLine(int lineNo, std::string_view line, const SendFilterSettings& settings, bool inComment) {
  // A trailing newline is the line end, not data, so tailCut is 1 for it and 0 otherwise.
  const size_t tailCut = !line.empty() && line.back() == '\n' ? 1 : 0;
  const std::string_view ch = FirstUnwritable(line, tailCut, settings, inComment, EiaWritable);
  if (!ch.empty()) throw UnwritableCharacter(lineNo, ch);
}

void CheckEiaRemainder(int lineNo, std::string_view rest, const SendFilterSettings& settings, bool inComment) {
  const std::string_view ch = FirstUnwritableInRemainder(rest, settings, inComment, EiaWritable);
  if (!ch.empty()) throw UnwritableCharacter(lineNo, ch);
}

#pragma once
// The one place where text changes encoding. Files, INI files, logs and the serial line carry
// code page 932 bytes; the editor and the windows hold UTF-8.
#include <string>
#include <string_view>

namespace cp932 {

// Shift-JIS lead byte of a double-byte character.
inline bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Second byte of a double-byte character.
inline bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Bytes that are no CP932 character, or that would not encode back to the same bytes, become
// the private-use code point U+F700 + byte, so that toCp932(toUtf8(x)) == x for every x. A lead
// byte and a trail byte always go together: a pair that is no such character (a code whose
// character has another standard code, 87 9A for "∵" among them) is two such bytes, never split.
std::string toUtf8(std::string_view cp932Bytes);

// Decodes a text that arrives in pieces to exactly what toUtf8 gives for the whole of it: a lead
// byte at the end of a piece waits for the first byte of the next one.
class PieceDecoder {
 public:
  // Appends the UTF-8 of the piece to out.
  void decode(std::string_view piece, std::string& out);
  // Appends what was held back: a lead byte at the very end of the text stands alone.
  void finish(std::string& out);
  // How many bytes decode and finish would append, without making them.
  size_t measure(std::string_view piece);
  size_t measureFinish();

 private:
  template <class Sink> void run(std::string_view piece, Sink& sink);
  template <class Sink> void flush(Sink& sink);
  char pending_ = 0;
  bool hasPending_ = false;
};

// Characters that CP932 lacks become "?". *lossless (when given) tells whether the bytes decode back
// to exactly this text; an escaped byte next to a changed neighbour can make them read otherwise.
std::string toCp932(std::string_view utf8, bool* lossless = nullptr);

// What keeps toCp932 from being lossless, to name it to the user: the characters that CP932 lacks,
// each once, in the order they first appear; the whole text when each character alone is held but
// their bytes together read back otherwise. Empty exactly when toCp932 is lossless.
std::string missingCharacters(std::string_view utf8);

// Where the file name of a code page 932 path begins: behind its last "/" or "\" that is no second
// byte of a double-byte character (表 is 95 5C); 0 when it has none.
size_t fileNameStart(std::string_view cp932Path);

// The bytes of a code page 932 text that are no code of it, in order: a lead byte without its trail
// byte, 0x80, 0xA0, 0xFD to 0xFF, both bytes of a pair that names no character. A second code of a
// character (ED 40 for 纊, which FA 5C also names) is a code. Empty when every byte belongs to one.
std::string strayBytes(std::string_view cp932Bytes);

// A file-system path as text, name by name (between "/"): a UTF-8 name as it is, any other as code
// page 932 bytes, as a name from a Windows machine has them. toCp932 of it gives each UTF-8 name
// converted and every other name's bytes as they are; for the windows it reads as those names.
std::string pathText(std::string_view path);

// The code page 932 bytes of a path, as a log or the NC takes them: toCp932(pathText(path)).
std::string pathBytes(std::string_view path);

// The text's code points as "U+301C U+00E9", for a code page 932 text (a log line) that cannot hold
// the characters themselves.
std::string codePointsText(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8(std::string_view bytes);

// UTF-16 (without its byte-order mark) to UTF-8; an odd last byte is dropped, unpaired surrogates
// become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian);

// UTF-8 to UTF-16 (without a byte-order mark); malformed sequences become U+FFFD.
std::string utf8ToUtf16(std::string_view utf8, bool bigEndian);

}  // namespace cp932

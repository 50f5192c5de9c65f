#pragma once
// Reading NC files: the byte-order marks, the text the editor gets, the line-by-line fallback.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/line_end.h"

// The editors take at most this many characters.
constexpr int64_t kEditorTextLimit = 150'000'000;

enum class NcFileKind { Plain, Utf16BigEndian, Utf16LittleEndian, Utf8WithMark };

// By the byte-order mark at the start: FE FF, FF FE, or the three bytes EF BB BF.
NcFileKind detectFileKind(std::string_view bytes);

// The question asked before a marked file is converted.
std::string byteOrderQuestion(NcFileKind kind);

// The question before a text is written that code page 932 cannot hold whole.
inline constexpr const char* kLosingCharactersQuestion =
    "保存すると変わる文字が有ります｡\n(Shift-JISで表せない文字は「?」になります)\nこのまま保存しますか？";

// The editor text (UTF-8) of a marked file after the user agreed. Big-endian text loses its leading
// and trailing blanks and control characters, line ends included; the others are taken as they are.
std::string decodeMarkedText(NcFileKind kind, std::string_view bytes);

// The editor text of a plain file, or "" when the whole-file reading yields no text: an empty file,
// or one holding a NUL byte anywhere (its text would stop short, so the caller falls back to the
// line-by-line reading after asking).
std::string decodePlainText(std::string_view bytes);

// The line-by-line reading: pieces of at most 499 bytes, each cut at its first NUL, without the line
// end (CR LF or LF); empty pieces are dropped. Returns CP932 lines.
std::vector<std::string> splitLinesForFallback(std::string_view bytes);

// A large file goes to an editor piece by piece, so that no whole copy of its text is held beside the
// editor's own; a piece is this many bytes.
constexpr size_t kFilePieceBytes = 4 << 20;

// A first look through a file, made before anything in an editor changes.
struct FileSurvey {
  bool readable = false;
  int64_t bytes = 0;   // read before the survey stopped at a mark or a NUL byte
  NcFileKind kind = NcFileKind::Plain;
  bool hasNul = false;
  // The size of the editor text; only counted for a plain file without a NUL byte.
  size_t utf8Bytes = 0;
  // The text's first line end, looked for only until found; only for a plain file without a NUL byte.
  LineEnd lineEnd = LineEnd::CrLf;
  // A plain text that decodePlainText would take: it can go to an editor in pieces.
  bool plainText() const { return readable && kind == NcFileKind::Plain && bytes > 0 && !hasNul; }
};
FileSurvey surveyFile(const std::string& path, size_t pieceBytes = kFilePieceBytes);

// Decodes the first `bytes` bytes of a plain file as decodePlainText would, handing the editor text
// over in pieces; false when the file could not be read.
bool decodePlainFile(const std::string& path, int64_t bytes, const std::function<void(std::string_view)>& take,
                     size_t pieceBytes = kFilePieceBytes);

// The size of a regular file in bytes without reading it; -1 when it is not one or cannot be read.
int64_t regularFileSize(const std::string& path);

// Reads a whole file; false when it cannot be opened or read. size is its 64-bit byte count.
bool readWholeFile(const std::string& path, std::string& bytes, int64_t& size);

// The folder of a file without a trailing "/" (the root keeps it).
std::string folderOf(const std::string& path);

// The size panel's text: metres of punched tape (0.00254 m a character) or bytes with a unit.
std::string formatDataSize(double size, bool metres);

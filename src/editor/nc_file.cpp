#include "editor/nc_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "util/cp932.h"
#include "util/regular_file.h"
#include "util/utility.h"

NcFileKind detectFileKind(std::string_view b) {
  if (b.substr(0, 2) == "\xFE\xFF") return NcFileKind::Utf16BigEndian;
  if (b.substr(0, 2) == "\xFF\xFE") return NcFileKind::Utf16LittleEndian;
  // EF BB before any other byte is a CP932 character like any other, and stays in the text.
  if (b.substr(0, 3) == "\xEF\xBB\xBF") return NcFileKind::Utf8WithMark;
  return NcFileKind::Plain;
}

std::string byteOrderQuestion(NcFileKind kind) {
  switch (kind) {
    case NcFileKind::Utf16BigEndian:
      return "Unicode(Big Endian)ファイルです。\n読込には時間が掛かります。\n"
             "読込後はUnicode(Big Endian)ファイルではありません。\n読込を開始しますか？";
    case NcFileKind::Utf16LittleEndian:
      return "Unicode(Little Endian)ファイルです。\n読込後はUnicode(Little Endian)ファイルではありません。\n"
             "読込を開始しますか？";
    case NcFileKind::Utf8WithMark:
      return "Unicode(UTF-8)ファイルです。\n読込後はUnicode(UTF-8)ファイルではありません。\n読込を開始しますか？";
    case NcFileKind::Plain: break;
  }
  return {};
}

std::string decodeMarkedText(NcFileKind kind, std::string_view bytes) {
  switch (kind) {
    case NcFileKind::Utf16BigEndian: {
      std::string text = cp932::utf16ToUtf8(bytes.substr(2), true);
      size_t first = 0, last = text.size();
      while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
      while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
      return text.substr(first, last - first);
    }
    case NcFileKind::Utf16LittleEndian:
      return cp932::utf16ToUtf8(bytes.substr(2), false);
    case NcFileKind::Utf8WithMark: {
      std::string_view rest = bytes.size() >= 3 ? bytes.substr(3) : std::string_view{};
      return std::string(rest);
    }
    case NcFileKind::Plain: break;
  }
  return decodePlainText(bytes);
}

std::string decodePlainText(std::string_view bytes) {
  if (bytes.empty() || std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) return {};
  return cp932::toUtf8(bytes);
}

std::vector<std::string> splitLinesForFallback(std::string_view raw) {
  // Text mode reads CR LF as one line end.
  std::string bytes;
  bytes.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i)
    if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) bytes.push_back(raw[i]);

  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    // A piece is the rest of the line up to and including its LF, at most 499 bytes. The line feed
    // is looked for within the piece only: a file with few line feeds must not be searched to its
    // end once per piece.
    const size_t limit = std::min(bytes.size(), pos + 499);
    const void* lf = std::memchr(bytes.data() + pos, '\n', limit - pos);
    size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes.data()) + 1 : limit;
    std::string_view piece(bytes.data() + pos, end - pos);
    pos = end;
    size_t nul = piece.find('\0');
    if (nul != std::string_view::npos) piece = piece.substr(0, nul);
    else if (!piece.empty() && piece.back() == '\n') piece.remove_suffix(1);
    if (!piece.empty()) lines.emplace_back(piece);
  }
  return lines;
}

int64_t regularFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

namespace {
// Fills to with up to want bytes (fewer only at the end of the file); false on an error.
bool readFully(int fd, char* to, size_t want, size_t& got) {
  got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, to + got, want - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  return true;
}

// Reads a file piece by piece, at most `limit` bytes; false when it cannot be opened or read, or is
// no regular file (a FIFO would hold the program up).
bool readInPieces(const std::string& path, int64_t limit, size_t pieceBytes,
                  const std::function<bool(std::string_view)>& take) {
  const int fd = openRegularFile(path);
  if (fd < 0) return false;
  // Closed also when the buffer or the taker throws.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // A small file gets a buffer of its own size: the buffer is not cleared, but every page of it that
  // is touched costs its first write.
  struct stat st {};
  if (::fstat(fd, &st) == 0)
    pieceBytes = static_cast<size_t>(
        std::clamp<int64_t>(std::min<int64_t>(st.st_size, limit), 1, static_cast<int64_t>(pieceBytes)));
  const auto piece = std::make_unique_for_overwrite<char[]>(pieceBytes);
  int64_t left = limit;
  bool ok = true;
  while (left > 0) {
    size_t n = 0;
    ok = readFully(fd, piece.get(), static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(pieceBytes))), n);
    if (!ok || n == 0) break;
    left -= static_cast<int64_t>(n);
    if (!take(std::string_view(piece.get(), n))) break;
  }
  return ok;
}
}  // namespace

FileSurvey surveyFile(const std::string& path, size_t pieceBytes) {
  FileSurvey s;
  std::string head;   // the first three bytes tell the kind
  cp932::PieceDecoder counter;
  LineEndFinder lineEnd;
  s.readable = readInPieces(path, INT64_MAX, pieceBytes, [&](std::string_view piece) {
    if (head.size() < 3) {
      head.append(piece.substr(0, 3 - head.size()));
      s.kind = detectFileKind(head);
      if (s.kind != NcFileKind::Plain) return false;
    }
    s.bytes += static_cast<int64_t>(piece.size());
    if (std::memchr(piece.data(), '\0', piece.size()) != nullptr) s.hasNul = true;
    if (s.hasNul) return false;
    s.utf8Bytes += counter.measure(piece);
    lineEnd.take(piece);
    return true;
  });
  s.utf8Bytes += counter.measureFinish();
  s.lineEnd = lineEnd.result();
  return s;
}

bool decodePlainFile(const std::string& path, int64_t bytes, const std::function<void(std::string_view)>& take,
                     size_t pieceBytes) {
  cp932::PieceDecoder decoder;
  std::string text;
  const bool read = readInPieces(path, bytes, pieceBytes, [&](std::string_view piece) {
    text.clear();
    decoder.decode(piece, text);
    if (!text.empty()) take(text);
    return true;
  });
  text.clear();
  decoder.finish(text);
  if (!text.empty()) take(text);
  return read;
}

bool readWholeFile(const std::string& path, std::string& bytes, int64_t& size) {
  bytes.clear();
  size = -1;
  if (!readRegularFile(path, bytes)) return false;
  size = static_cast<int64_t>(bytes.size());
  return true;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string formatDataSize(double size, bool metres) {
  if (metres) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", size * 0.00254);
    return std::string(buf) + "ﾒｰﾄﾙ";
  }
  return Utility.FormatByteSize(static_cast<int64_t>(size));
}

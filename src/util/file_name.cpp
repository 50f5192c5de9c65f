#include "util/file_name.h"

#include <unistd.h>

namespace {
constexpr size_t kUsualNameLimit = 255;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes of the valid UTF-8 character at name[i]; 1 for a byte that starts none (an overlong form, a
// surrogate or a cut-off sequence is no character).
size_t characterBytes(std::string_view name, size_t i) {
  const unsigned char c = static_cast<unsigned char>(name[i]);
  size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;   // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 1;
  }
  if (i + n > name.size()) return 1;
  const unsigned char second = static_cast<unsigned char>(name[i + 1]);
  if (second < low || second > high) return 1;
  for (size_t k = 2; k < n; ++k)
    if (!isContinuation(static_cast<unsigned char>(name[i + k]))) return 1;
  return n;
}
}  // namespace

std::string folderPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string namePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

size_t fileNameLimit(const std::string& folder) {
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : kUsualNameLimit;
}

std::string_view cutFileName(std::string_view name, size_t maxBytes) {
  if (name.size() <= maxBytes) return name;
  size_t end = 0;
  while (end < name.size()) {
    size_t next = end + characterBytes(name, end);
    if (next > maxBytes) break;
    end = next;
  }
  return name.substr(0, end);
}

std::string pathWithSuffix(const std::string& path, std::string_view suffix) {
  const size_t nameStart = path.rfind('/') + 1;   // 0 without a slash
  const std::string_view name = std::string_view(path).substr(nameStart);
  const size_t limit = fileNameLimit(folderPart(path));
  if (name.size() + suffix.size() <= limit || suffix.size() >= limit) return path + std::string(suffix);
  const std::string_view cut = cutFileName(name, limit - suffix.size());
  // A name of the suffix alone would no longer say whose file it is; that one fails as it is.
  if (cut.empty()) return path + std::string(suffix);
  return path.substr(0, nameStart) + std::string(cut) + std::string(suffix);
}

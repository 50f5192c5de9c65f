#include "editor/file_search.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "config/ini_file.h"
#include "util/cp932.h"

namespace filesearch {

std::vector<std::string> splitMasks(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t cut = text.find(';', start);
    if (cut == std::string_view::npos) cut = text.size();
    parts.emplace_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  return parts;
}

namespace {

// Decodes one UTF-8 character; a byte that starts no valid sequence stands for itself.
char32_t nextChar(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len <= 1 || i + len > s.size()) {
    ++i;
    return b;
  }
  char32_t c = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return b;
    }
    c = (c << 6) | (t & 0x3F);
  }
  i += len;
  return c;
}

char32_t fold(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  if (c >= U'ａ' && c <= U'ｚ') return c - U'ａ' + U'Ａ';
  return c;
}

std::u32string decode(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(fold(nextChar(s, i)));
  return out;
}

bool tokenMatches(const FileMask::Token& t, char32_t c) {
  switch (t.kind) {
    case FileMask::Token::Literal: return t.ch == c;
    case FileMask::Token::AnyOne: return true;
    case FileMask::Token::Set: {
      bool in = std::any_of(t.ranges.begin(), t.ranges.end(),
                            [c](const auto& r) { return c >= r.first && c <= r.second; });
      return in != t.negated;
    }
    case FileMask::Token::AnyRun: return false;
  }
  return false;
}

}  // namespace

std::optional<FileMask> FileMask::parse(std::string_view mask) {
  const std::u32string m = decode(mask);
  FileMask result;
  for (std::size_t i = 0; i < m.size(); ++i) {
    Token t;
    if (m[i] == U'*') {
      t.kind = Token::AnyRun;
    } else if (m[i] == U'?') {
      t.kind = Token::AnyOne;
    } else if (m[i] == U'[') {
      t.kind = Token::Set;
      ++i;
      if (i < m.size() && m[i] == U'!') {
        t.negated = true;
        ++i;
      }
      while (i < m.size() && m[i] != U']') {
        char32_t lo = m[i++];
        char32_t hi = lo;
        if (i < m.size() && m[i] == U'-') {
          if (++i >= m.size() || m[i] == U']') return std::nullopt;   // a range without its end
          hi = m[i++];
        }
        t.ranges.emplace_back(std::min(lo, hi), std::max(lo, hi));
      }
      if (i >= m.size()) return std::nullopt;   // unclosed set
    } else {
      t.ch = m[i];
    }
    result.tokens_.push_back(std::move(t));
  }
  return result;
}

bool FileMask::matches(std::string_view text) const {
  const std::u32string s = decode(text);
  // Greedy matching with one back-track point per "*": linear in practice, never exponential.
  std::size_t ti = 0, si = 0;
  std::size_t starToken = std::string::npos, starText = 0;
  while (si < s.size()) {
    if (ti < tokens_.size() && tokens_[ti].kind == Token::AnyRun) {
      starToken = ti++;
      starText = si;
    } else if (ti < tokens_.size() && tokenMatches(tokens_[ti], s[si])) {
      ++ti;
      ++si;
    } else if (starToken != std::string::npos) {
      ti = starToken + 1;
      si = ++starText;
    } else {
      return false;
    }
  }
  while (ti < tokens_.size() && tokens_[ti].kind == Token::AnyRun) ++ti;
  return ti == tokens_.size();
}

namespace {

// Line breaks in [a, b): LF, CR LF (once) and a lone CR. b is a line start, so a CR just before it
// ends a line. Sixteen bytes at a time where the processor allows: this count runs over every byte
// of every file searched.
int64_t countBreaks(const char* a, const char* b) {
  int64_t n = 0;
  const char* p = a;
#ifdef __SSE2__
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i crs = _mm_set1_epi8('\r');
  for (; b - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
    const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)));
    if (!(lf | cr)) continue;
    const unsigned nextIsLf = (lf >> 1) | ((p + 16 < b && p[16] == '\n') ? 0x8000u : 0u);
    n += __builtin_popcount(lf) + __builtin_popcount(cr & ~nextIsLf);
  }
#endif
  for (; p < b; ++p) {
    if (*p == '\n') ++n;
    else if (*p == '\r' && (p + 1 == b || p[1] != '\n')) ++n;
  }
  return n;
}

// Walks a line character by character, so that a found position can be told from the second byte
// of a double-byte character. Positions asked for must not go down within one line, which keeps a
// line with many such false finds linear.
struct CharWalk {
  const char* p;
  bool startsCharacter(const char* pos) {
    while (p < pos) p += cp932::isLeadByte(static_cast<unsigned char>(*p)) ? 2 : 1;
    return p == pos;
  }
};

const char* lastBreakBefore(const char* from, const char* p) {
  while (p > from && p[-1] != '\n' && p[-1] != '\r') --p;
  return p;
}

struct FileCloser {
  int fd;
  ~FileCloser() { ::close(fd); }
};

// Reads until n bytes are in or the file ends; -1 on an error, also on a read that would block.
long readFull(int fd, char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

}  // namespace

bool searchFile(const std::string& path, std::string_view needle, bool firstHitOnly, const std::atomic<bool>& stop,
                const std::function<void(int64_t, std::string_view)>& onHit) {
  // Without blocking: a file whose read waits for ever would hold the search (and its stop) with it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const FileCloser closer{fd};
  if (needle.empty()) return true;
  // One buffer per thread, kept between files: a fresh block per file would cost more than reading
  // a small file. It grows only for a line longer than a block.
  constexpr std::size_t kBlock = 1 << 20;
  thread_local std::unique_ptr<char[]> storage;
  thread_local std::size_t capacity = 0;
  if (!storage) {
    storage = std::make_unique<char[]>(kBlock * 2);
    capacity = kBlock * 2;
  }
  std::size_t size = 0;          // bytes in the buffer
  int64_t linesBefore = 0;       // complete lines before the buffer's start
  std::size_t scannedTo = 0;     // [0, scannedTo) is known to hold no usable line end
  // A line longer than kLongLine is searched in pieces, so that a file without line ends (a binary
  // matched by "*") never has to fit in memory. The buffer then starts inside that line:
  bool lineReported = false;     // its hit is listed already; nothing more is searched in it
  std::size_t firstChar = 0;     // where its first whole character starts in the buffer
  bool lineCut = false;          // the buffer starts inside a line, whose start is in lineHead
  std::string lineHead;
  constexpr std::size_t kLongLine = 8 << 20;
  // More than the characters that a hit lists.
  constexpr std::size_t kHeadBytes = 2 * kHitTextChars + 2;
  bool eof = false;
  while (!eof) {
    if (stop.load(std::memory_order_relaxed)) return true;
    if (capacity - size < kBlock) {
      auto bigger = std::make_unique<char[]>(capacity * 2);
      std::memcpy(bigger.get(), storage.get(), size);
      storage = std::move(bigger);
      capacity *= 2;
    }
    char* buf = storage.get();
    const long got = readFull(fd, buf + size, kBlock);
    if (got < 0) return false;
    size += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < kBlock) eof = true;
    // The part that ends with a complete line: up to the last LF, or the last CR whose next byte is
    // already read (a CR at the very end may be the first half of a CR LF).
    std::size_t complete = 0;
    if (eof) {
      complete = size;
    } else {
      for (std::size_t i = size; i > scannedTo; --i) {
        const char c = buf[i - 1];
        if (c == '\n' || (c == '\r' && i < size)) {
          complete = i;
          break;
        }
      }
    }
    if (complete == 0 && size < kLongLine) {
      // One line longer than what is read so far: keep reading it.
      scannedTo = size == 0 ? 0 : size - 1;
      continue;
    }
    if (complete == 0) {
      if (!lineReported) {
        CharWalk walk{buf + firstChar};
        for (const char* p = buf; p < buf + size;) {
          const void* found = memmem(p, static_cast<std::size_t>(buf + size - p), needle.data(), needle.size());
          if (!found) break;
          const char* h = static_cast<const char*>(found);
          if (walk.startsCharacter(h)) {
            onHit(linesBefore + 1, lineCut ? std::string_view(lineHead) : std::string_view(buf, size));
            if (firstHitOnly || stop.load(std::memory_order_relaxed)) return true;
            lineReported = true;
            break;
          }
          p = h + 1;
        }
      }
      // Keep what a hit across the cut needs, and a final CR that may pair with the next LF.
      std::size_t keep = lineReported ? 0 : std::min(size, needle.size() - 1);
      if (keep == 0 && buf[size - 1] == '\r') keep = 1;
      const std::size_t cut = size - keep;
      if (!lineCut) lineHead.assign(buf, std::min(size, kHeadBytes));
      lineCut = true;
      const char* c = buf + firstChar;
      while (c < buf + cut) c += cp932::isLeadByte(static_cast<unsigned char>(*c)) ? 2 : 1;
      firstChar = static_cast<std::size_t>(c - (buf + cut));
      std::memmove(buf, buf + cut, keep);
      size = keep;
      scannedTo = 0;
      continue;
    }
    const char* end = buf + complete;
    const char* lineStart = buf;   // start of the line the search stands in
    const char* pos = buf;
    CharWalk walk{buf + firstChar};
    if (lineReported) {
      // The rest of a long line that is listed already.
      while (pos < end && *pos != '\n' && *pos != '\r') ++pos;
    }
    while (pos < end) {
      const void* found = memmem(pos, static_cast<std::size_t>(end - pos), needle.data(), needle.size());
      if (!found) break;
      const char* h = static_cast<const char*>(found);
      // Back from the find only to where the search stood: pos lies in the line of lineStart, so
      // no line is scanned twice however many finds it holds.
      const char* ls = lastBreakBefore(pos, h);
      if (ls != pos) {
        linesBefore += countBreaks(lineStart, ls);
        lineStart = ls;
      }
      ls = lineStart;
      if (ls > walk.p) walk.p = ls;   // a new line starts a character
      if (!walk.startsCharacter(h)) {
        pos = h + 1;
        continue;
      }
      const char* le = h + needle.size();
      while (le < end && *le != '\n' && *le != '\r') ++le;
      onHit(linesBefore + 1, lineCut && ls == buf ? std::string_view(lineHead)
                                                  : std::string_view(ls, static_cast<std::size_t>(le - ls)));
      if (firstHitOnly || stop.load(std::memory_order_relaxed)) return true;
      // Go on after this line.
      const char* next = le;
      if (next < end && *next == '\r') ++next;
      if (next < end && *next == '\n') ++next;
      if (next > le) ++linesBefore;
      lineStart = next;
      pos = next;
    }
    linesBefore += countBreaks(lineStart, end);
    std::memmove(buf, buf + complete, size - complete);
    size -= complete;
    scannedTo = 0;
    lineReported = false;
    firstChar = 0;
    lineCut = false;
  }
  return true;
}

namespace {

struct Walker {
  const FileMask& mask;
  const Request& request;
  std::string_view needle;
  SearchSink& sink;
  const std::atomic<bool>& stop;

  void folder(const std::string& dir) {
    namespace fs = std::filesystem;
    struct Entry {
      std::string name;
      bool isFolder;
      bool isFile;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), endIt; !ec && it != endIt; it.increment(ec)) {
      std::error_code e1, e2;
      // A link to a folder is not walked: it may lead back up the tree.
      const bool link = it->is_symlink(e1);
      const bool isFolder = !link && it->is_directory(e1);
      const bool isFile = !isFolder && it->is_regular_file(e2);
      entries.push_back({it->path().filename().string(), isFolder, isFile});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    const std::string prefix = (!dir.empty() && dir.back() == '/') ? dir : dir + "/";
    for (const Entry& e : entries) {
      if (stop.load(std::memory_order_relaxed)) return;
      const std::string path = prefix + e.name;
      if (e.isFolder) {
        if (request.subFolders) folder(path);
      } else if (e.isFile && mask.matches(path)) {
        const bool ok = searchFile(path, needle, request.firstHitOnly, stop, [&](int64_t line, std::string_view text) {
          sink.hit({path, line, hitLineText(text)});
        });
        if (!ok) sink.unreadable(path);
      }
    }
  }
};

}  // namespace

void run(const Request& request, SearchSink& sink, const std::atomic<bool>& stop) {
  bool lossless = true;
  const std::string needle = cp932::toCp932(request.text, &lossless);
  for (const std::string& part : splitMasks(request.masks)) {
    if (stop.load(std::memory_order_relaxed)) return;
    std::optional<FileMask> mask = FileMask::parse(part);
    if (!mask) {
      sink.malformedMask(part);
      continue;
    }
    // An empty mask matches no path; a text that the files' code page cannot hold is in no file.
    if (part.empty() || !lossless || needle.empty()) continue;
    Walker{*mask, request, needle, sink, stop}.folder(request.folder);
  }
}

std::string loadHistory(std::vector<std::string>& items, const std::function<std::optional<std::string>(int)>& read,
                        int max) {
  for (int i = 0; i < max; ++i) {
    std::optional<std::string> v = read(i);
    if (!v || v->empty()) break;
    if (static_cast<std::size_t>(i) < items.size()) items[static_cast<std::size_t>(i)] = *v;
    else items.push_back(*v);
  }
  return items.empty() ? std::string() : items.front();
}

std::string addHistory(std::vector<std::string>& items, std::string text, int selected, int max) {
  if (text.empty()) return text;
  if (selected >= 0 && static_cast<std::size_t>(selected) < items.size()) {
    text = items[static_cast<std::size_t>(selected)];
    items.erase(items.begin() + selected);
  }
  items.insert(items.begin(), text);
  auto again = std::find(items.begin() + 1, items.end(), text);
  if (again != items.end()) items.erase(again);
  if (max >= 0 && items.size() > static_cast<std::size_t>(max)) items.resize(static_cast<std::size_t>(max));
  return text;
}

std::string storedHistoryValue(const std::string& utf8) { return config::limitStoredValue(utf8, 255); }

std::string hitLineText(std::string_view line) {
  // A line of megabytes would make every repaint of the list measure all of it.
  std::size_t end = 0;
  for (std::size_t chars = 0; end < line.size() && chars < kHitTextChars; ++chars)
    end += cp932::isLeadByte(static_cast<unsigned char>(line[end])) ? 2 : 1;
  if (end >= line.size()) return cp932::toUtf8(line);
  return cp932::toUtf8(line.substr(0, end)) + "…";
}

std::string hitText(const Hit& hit) {
  return hit.path + "(" + std::to_string(hit.line) + "): " + hit.text;
}

}  // namespace filesearch

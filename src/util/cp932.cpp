#include "util/cp932.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace cp932 {
namespace {

constexpr char32_t kEscapeBase = 0xF700;   // U+F700 + byte stands for a byte that is no character
// The bytes that can stand so: all but ASCII, and ASCII only as the trail byte of a pair.
constexpr char32_t kEscapeFirst = kEscapeBase + 0x40, kEscapeLast = kEscapeBase + 0xFF;
constexpr uint16_t kNone = 0xFFFF;

struct Tables {
  std::array<char32_t, 256> single{};      // 0 marks "not a single-byte character" (except for 0x00)
  std::vector<char32_t> pair;              // (lead << 8 | trail) -> code point, 0 = not a character
  std::vector<uint16_t> encode;            // BMP code point -> CP932 bytes (< 0x100 single), kNone
  std::vector<bool> code;                  // (lead << 8 | trail) names a character, a second code included
};

// Converts one character with iconv; returns false when iconv does not take it.
bool convert(iconv_t cd, const char* in, size_t inLen, char* out, size_t& outLen) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in);
  char* outPtr = out;
  size_t outLeft = outLen;
  if (iconv(cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLen != 0) return false;
  outLen = outLen - outLeft;
  return true;
}

const Tables& tables() {
  static Tables t;
  static std::once_flag once;
  std::call_once(once, [] {
    iconv_t dec = iconv_open("UTF-32LE", "CP932");
    iconv_t enc = iconv_open("CP932", "UTF-32LE");
    if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("iconv has no CP932 converter");
    t.pair.assign(0x10000, 0);
    t.encode.assign(0x10000, kNone);
    t.code.assign(0x10000, false);

    // *decoded (when given) tells whether iconv takes the bytes at all, a second code included.
    auto decodeOne = [&](const char* bytes, size_t n, bool* decoded = nullptr) -> char32_t {
      char out[8];
      size_t outLen = sizeof out;
      const bool taken = convert(dec, bytes, n, out, outLen);
      if (decoded) *decoded = taken;
      if (!taken || outLen != 4) return 0;
      char32_t cp = static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8 |
                    static_cast<unsigned char>(out[2]) << 16 | static_cast<unsigned char>(out[3]) << 24;
      if (cp > 0xFFFF) return 0;
      // Keep only characters that encode back to exactly these bytes.
      char back[4];
      size_t backLen = sizeof back;
      if (!convert(enc, out, 4, back, backLen) || backLen != n) return 0;
      for (size_t i = 0; i < n; ++i)
        if (back[i] != bytes[i]) return 0;
      return cp;
    };

    for (int b = 0; b < 256; ++b) {
      if (isLeadByte(static_cast<unsigned char>(b))) continue;
      char c = static_cast<char>(b);
      char32_t cp = b == 0 ? 0 : decodeOne(&c, 1);
      if (b == 0 || cp != 0) {
        t.single[b] = cp;
        t.encode[cp] = static_cast<uint16_t>(b);
      }
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!isLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!isTrailByte(static_cast<unsigned char>(trail))) continue;
        char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        bool decoded = false;
        char32_t cp = decodeOne(two, 2, &decoded);
        t.code[lead << 8 | trail] = decoded;
        if (cp == 0) continue;
        t.pair[lead << 8 | trail] = cp;
        t.encode[cp] = static_cast<uint16_t>(lead << 8 | trail);
      }
    }
    iconv_close(dec);
    iconv_close(enc);
  });
  return t;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads one UTF-8 sequence at s[i]; returns U+FFFD for a malformed one and advances i past it.
char32_t nextUtf8(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) { ++i; return c; }
  int n = c >= 0xF0 && c <= 0xF4 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
  if (n < 0 || i + n >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = c & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) { i += k; return 0xFFFD; }
    cp = cp << 6 | (cc & 0x3F);
  }
  i += n + 1;
  return cp;
}

}  // namespace

// Length of the run of ASCII bytes at the start of s (NC texts are almost all ASCII).
static size_t asciiRun(std::string_view s, size_t from) {
  size_t i = from;
  const size_t n = s.size();
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ULL) break;
    i += 8;
  }
  while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i - from;
}

namespace {
// Where decoded text goes: into a string, or only counted.
struct StringSink {
  std::string& out;
  void append(const char* p, size_t n) { out.append(p, n); }
  void put(char32_t cp) { appendUtf8(out, cp); }
};
struct CountSink {
  size_t bytes = 0;
  void append(const char*, size_t n) { bytes += n; }
  void put(char32_t cp) { bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }
};

// Decodes from the start of in; unless the text ends here, a lead byte in the last place is left
// for the next piece. Returns how many bytes were decoded.
template <class Sink>
size_t decodeBytes(std::string_view in, bool textEnds, Sink& sink) {
  const Tables& t = tables();
  for (size_t i = 0; i < in.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      // CP932 keeps ASCII as it is, 0x5C and 0x7E included.
      size_t run = asciiRun(in, i);
      sink.append(in.data() + i, run);
      i += run - 1;
      continue;
    }
    if (isLeadByte(b)) {
      if (i + 1 == in.size() && !textEnds) return i;
      const unsigned char trail = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0;
      if (isTrailByte(trail)) {
        // Taking the trail byte as a character of its own would pair it with the byte after it.
        if (char32_t cp = t.pair[b << 8 | trail]) {
          sink.put(cp);
        } else {
          sink.put(kEscapeBase + b);
          sink.put(kEscapeBase + trail);
        }
        ++i;
        continue;
      }
    }
    char32_t cp = t.single[b];
    sink.put(cp != 0 ? cp : kEscapeBase + b);
  }
  return in.size();
}
}  // namespace

std::string toUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 4);
  StringSink sink{out};
  decodeBytes(in, true, sink);
  return out;
}

template <class Sink>
void PieceDecoder::run(std::string_view piece, Sink& sink) {
  if (piece.empty()) return;
  size_t from = 0;
  if (hasPending_) {
    // The held lead byte with the piece's first byte: its trail byte, or else a byte of its own.
    const char two[2] = {pending_, piece[0]};
    hasPending_ = false;
    from = decodeBytes(std::string_view(two, 2), false, sink) - 1;
  }
  const size_t done = from + decodeBytes(piece.substr(from), false, sink);
  if (done < piece.size()) {
    pending_ = piece.back();
    hasPending_ = true;
  }
}

template <class Sink>
void PieceDecoder::flush(Sink& sink) {
  if (!hasPending_) return;
  hasPending_ = false;
  decodeBytes(std::string_view(&pending_, 1), true, sink);
}

void PieceDecoder::decode(std::string_view piece, std::string& out) {
  StringSink sink{out};
  run(piece, sink);
}

void PieceDecoder::finish(std::string& out) {
  StringSink sink{out};
  flush(sink);
}

size_t PieceDecoder::measure(std::string_view piece) {
  CountSink sink;
  run(piece, sink);
  return sink.bytes;
}

size_t PieceDecoder::measureFinish() {
  CountSink sink;
  flush(sink);
  return sink.bytes;
}

std::string toCp932(std::string_view in, bool* lossless) {
  const Tables& t = tables();
  std::string out;
  out.reserve(in.size());
  bool ok = true;
  size_t i = 0;
  while (i < in.size()) {
    unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      size_t run = asciiRun(in, i);
      out.append(in.data() + i, run);
      i += run;
      continue;
    }
    char32_t cp = nextUtf8(in, i);
    if (cp >= kEscapeFirst && cp <= kEscapeLast) {
      out.push_back(static_cast<char>(cp - kEscapeBase));
      continue;
    }
    uint16_t code = cp < 0x10000 ? t.encode[cp] : kNone;
    if (code == kNone) {
      out.push_back('?');
      ok = false;
    } else if (code < 0x100) {
      out.push_back(static_cast<char>(code));
    } else {
      out.push_back(static_cast<char>(code >> 8));
      out.push_back(static_cast<char>(code & 0xFF));
    }
  }
  // An escaped lead byte can pair with whatever an edit put after it ("X\x81" followed by "@" reads
  // back as U+3000), an escaped ASCII trail byte that lost its lead byte reads back as ASCII: the
  // bytes are lossless only when they decode to the very same text.
  if (lossless) *lossless = ok && toUtf8(out) == in;
  return out;
}

std::string missingCharacters(std::string_view utf8) {
  if (asciiRun(utf8, 0) == utf8.size()) return {};
  bool lossless = true;
  toCp932(utf8, &lossless);
  if (lossless) return {};
  std::string found;
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t start = i;
    nextUtf8(utf8, i);
    const std::string_view ch = utf8.substr(start, i - start);
    bool held = true;
    toCp932(ch, &held);
    if (!held && found.find(ch) == std::string::npos) found += ch;
  }
  return found.empty() ? std::string(utf8) : found;
}

size_t fileNameStart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (isLeadByte(c) && i + 1 < path.size() && isTrailByte(static_cast<unsigned char>(path[i + 1]))) {
      ++i;
      continue;
    }
    if (c == '/' || c == '\\') start = i + 1;
  }
  return start;
}

std::string strayBytes(std::string_view bytes) {
  const Tables& t = tables();
  std::string stray;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) continue;
    if (isLeadByte(b) && i + 1 < bytes.size() && isTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
      if (!t.code[b << 8 | static_cast<unsigned char>(bytes[i + 1])]) stray += bytes.substr(i, 2);
      ++i;
      continue;
    }
    if (t.single[b] == 0) stray.push_back(static_cast<char>(b));
  }
  return stray;
}

std::string pathText(std::string_view path) {
  std::string text;
  text.reserve(path.size());
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view name = path.substr(from, slash - from);
    if (isUtf8(name)) text += name;
    else text += toUtf8(name);
    if (slash < path.size()) text += '/';
    from = slash + 1;
  }
  return text;
}

std::string pathBytes(std::string_view path) { return toCp932(pathText(path)); }

std::string codePointsText(std::string_view utf8) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(nextUtf8(utf8, i)));
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

bool isUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    i += asciiRun(s, i);
    if (i == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) return false;
    char32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    const char32_t least = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

std::string utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) -> char32_t {
    unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  size_t n = bytes.size() & ~size_t{1};
  for (size_t i = 0; i < n; i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 2 < n) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
  }
  return out;
}

std::string utf8ToUtf16(std::string_view in, bool bigEndian) {
  std::string out;
  out.reserve(in.size() * 2);
  auto unit = [&](char32_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  };
  size_t i = 0;
  while (i < in.size()) {
    char32_t cp = nextUtf8(in, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

}  // namespace cp932

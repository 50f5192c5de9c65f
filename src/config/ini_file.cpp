/*
 * Reads and writes INI settings files kept line by line, so that a rewrite changes only the keys
 * written. IniDocument cuts the text into lines, parses each into a section, key or other line
 * with a case-folded name, and indexes the sections for find and set. Names and values are held in
 * CP932 form; a file with a UTF-8 or UTF-16 mark keeps its original lines and converts back only
 * the edited ones. IniFile holds a document for reading plus the pending writes; flush locks,
 * rereads the file, replays the writes onto it and replaces it, keeping other processes' keys.
 */
#include "config/ini_file.h"

#include "util/atomic_file.h"
#include "util/regular_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util/cp932.h"

namespace config {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Position of c at a character boundary (not a trail byte), or npos.
size_t findChar(std::string_view s, size_t from, char c) {
  // A trail byte of a two-byte CP932 character can equal ']' (0x5D), so the trail byte is stepped
  // over and never taken as the searched character.
  for (size_t i = from; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (s[i] == c) return i;
    if (cp932::isLeadByte(b)) ++i;
  }
  return std::string_view::npos;
}

std::string systemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// The whole file; a missing file is empty. False (with *error) when it exists but cannot be read,
// also when it is no regular file (a FIFO there must not hold the program up).
bool readFileBytes(const std::string& path, std::string& out, std::string* error) {
  std::string reason;
  if (readRegularFile(path, out, &reason)) return true;
  // A file that does not exist yet reads as empty, so the first flush creates it; the test relies
  // on errno as readRegularFile left it.
  if (errno == ENOENT) return true;
  if (error) *error = "cannot read " + path + ": " + reason;
  return false;
}

// Replaces the file with the bytes so that readers see the old or the new file, never a part.
bool replaceFile(const std::string& path, const std::string& bytes, std::string* error) {
  std::string reason;
  if (writeFileAtomically(path, bytes, &reason)) return true;
  if (error) *error = "cannot write " + path + ": " + reason;
  return false;
}

// An exclusive flock on "<file>.lock", held for the object's life.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    std::string lockPath = path + ".lock";
    // The lock file is created when missing and is never removed. O_NONBLOCK keeps the open from
    // hanging on a FIFO at that path.
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      error_ = systemError("cannot lock", path);
      return;
    }
    // LOCK_EX without LOCK_NB waits while another process holds the lock. A signal during the wait
    // restarts it; any other failure closes the descriptor, so locked() turns false.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = systemError("cannot lock", path);
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

std::string toFile(std::string_view utf8) { return cp932::toCp932(utf8); }

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool beginsWithMark(std::string_view s) { return s.substr(0, kUtf8Mark.size()) == kUtf8Mark; }

// A mark and bytes that are no UTF-8 after it: a path of such bytes (storedPath).
bool isBytePath(std::string_view stored) {
  // storedPath writes this form for a path whose bytes are not UTF-8, and valueText does not take
  // it as UTF-8 text.
  return beginsWithMark(stored) && !cp932::isUtf8(stored.substr(kUtf8Mark.size()));
}

// A stored value as a file with a byte-order mark holds it: plain text, with U+FEFF in front only
// when the text itself begins with one (a reader takes the first away).
std::string markedFileValue(std::string_view stored) {
  std::string text = valueText(stored);
  return beginsWithMark(text) ? std::string(kUtf8Mark) + text : text;
}

}  // namespace

// A text that CP932 holds exactly is stored as its CP932 bytes; otherwise it is stored as the mark
// plus its UTF-8. The mark form is also used when the CP932 bytes themselves begin with the mark's
// bytes, so that valueText cannot misread them.
std::string storedValue(std::string_view utf8) {
  bool lossless = false;
  std::string bytes = cp932::toCp932(utf8, &lossless);
  if (lossless && !beginsWithMark(bytes)) return bytes;
  return std::string(kUtf8Mark) + std::string(utf8);
}

// Undoes storedValue: the mark followed by valid UTF-8 gives that UTF-8, and anything else,
// including a mark before non-UTF-8 bytes, is read as CP932.
std::string valueText(std::string_view stored) {
  if (beginsWithMark(stored) && cp932::isUtf8(stored.substr(kUtf8Mark.size())))
    return std::string(stored.substr(kUtf8Mark.size()));
  return cp932::toUtf8(stored);
}

// A path that is valid UTF-8 is stored like any text; other bytes are kept raw behind the mark,
// which pathValue recognises through isBytePath.
std::string storedPath(std::string_view path) {
  if (cp932::isUtf8(path)) return storedValue(path);
  return std::string(kUtf8Mark) + std::string(path);
}

// The raw byte form is tried first, then the same form after the stored bytes were read as CP932
// text; converting that text back to CP932 recovers the mark and the raw bytes.
std::string pathValue(std::string_view stored) {
  if (isBytePath(stored)) return std::string(stored.substr(kUtf8Mark.size()));
  std::string text = valueText(stored);
  // The stored form read as CP932 text, as a marked file holds it and earlier versions stored it back.
  std::string bytes = cp932::toCp932(text);
  if (isBytePath(bytes)) return bytes.substr(kUtf8Mark.size());
  return text;
}

// Gives the longest start of the text whose stored form fits in maxBytes, cut between characters.
// In CP932 form, whole characters are added while they fit: with maxBytes 5, "ab漢字" (six bytes)
// keeps "ab漢".
std::string limitStoredValue(std::string_view utf8, size_t maxBytes) {
  const std::string stored = storedValue(utf8);
  if (stored.size() <= maxBytes) return std::string(utf8);
  size_t end = 0;
  if (beginsWithMark(stored)) {
    if (maxBytes < kUtf8Mark.size()) return {};
    // stored[end] is the first byte that is dropped. While it is a UTF-8 continuation byte the cut
    // splits a character, so end moves back: with maxBytes 4, mark plus "é" (C3 A9) backs up to
    // the mark alone and gives "".
    end = maxBytes;
    while (end > kUtf8Mark.size() && (static_cast<unsigned char>(stored[end]) & 0xC0) == 0x80) --end;
  } else {
    while (end < stored.size()) {
      size_t len = cp932::isLeadByte(static_cast<unsigned char>(stored[end])) ? 2 : 1;
      if (end + len > maxBytes) break;
      end += len;
    }
  }
  return valueText(std::string_view(stored).substr(0, end));
}

// Only blanks are trimmed and only ASCII letters are lowered, so " Main " and "[MAIN]"'s name both
// become "main", and two-byte characters stay as they are.
std::string normaliseName(std::string_view name) {
  std::string_view t = trim(name);
  std::string out(t);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    if (cp932::isLeadByte(b)) {
      ++i;  // the trail byte may look like an ASCII letter
    } else if (b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b - 'A' + 'a');
    }
  }
  return out;
}

// Accepts an optional sign and then decimal digits, or "0x" with hex digits, with blanks around
// them; anything else, including no digits, gives def.
int parseProfileInt(std::string_view text, int def) {
  std::string_view s = trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // A hex digit must follow "0x". "0x" alone falls to the decimal branch, which stops at the 'x'
  // and returns def.
  if (i + 2 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && hexDigit(s[i + 2]) >= 0) {
    // Hexadecimal texts stand for the 32 bits they spell, so "0xFFFFFFFF" is -1.
    unsigned long long v = 0;
    size_t j = i + 2;
    for (; j < s.size() && hexDigit(s[j]) >= 0; ++j) {
      v = v * 16 + static_cast<unsigned>(hexDigit(s[j]));
      if (v > 0xFFFFFFFFull) return def;
    }
    if (j != s.size()) return def;
    auto bits = static_cast<uint32_t>(v);
    int32_t r = static_cast<int32_t>(bits);
    // A minus sign negates the 32 bits: "-0x10" gives 0u - 16, which is 0xFFFFFFF0 and reads as
    // -16.
    return negative ? static_cast<int>(0u - bits) : r;
  }
  long long v = 0;
  size_t start = i;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Allowing up to INT_MAX + 1 lets "-2147483648" through, while "2147483648" fails the range
    // test below; stopping there keeps the long long from overflowing however many digits follow.
    if (v > static_cast<long long>(INT_MAX) + 1) return def;
  }
  // Trailing text makes it no integer at all: "12abc" or "7.5" must not read as 12 or 7.
  if (i == start || i != s.size()) return def;
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return def;
  return static_cast<int>(v);
}

// ---------------------------------------------------------------------------------------------------

IniDocument::IniDocument(std::string_view bytes) {
  // The text the lines are cut from: the file's bytes, or for a marked file its text as UTF-8.
  std::string decoded;
  std::string_view text = bytes;
  // For a marked file, each line's text is its CP932 conversion, while original keeps the UTF-8
  // content so that unedited lines are written back unchanged.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding_ = Encoding::Utf8Mark;
    text = bytes.substr(3);
  } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    encoding_ = bytes[0] == '\xFF' ? Encoding::Utf16LeMark : Encoding::Utf16BeMark;
    decoded = cp932::utf16ToUtf8(bytes.substr(2), encoding_ == Encoding::Utf16BeMark);
    text = decoded;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    // A line ends at CR LF, a lone CR or LF, and keeps its own end so that bytes() reproduces it.
    // A last line without an end has an empty eol.
    size_t end = text.find_first_of("\r\n", pos);
    Line line;
    if (end == std::string_view::npos) {
      end = text.size();
    } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      line.eol = "\r\n";
    } else {
      line.eol = std::string(1, text[end]);
    }
    std::string_view content = text.substr(pos, end - pos);
    if (encoding_ == Encoding::Cp932) {
      line.text = std::string(content);
    } else {
      line.original = std::string(content);
      line.text = cp932::toCp932(content);
    }
    pos = end + line.eol.size();
    parseLine(line);
    if (encoding_ != Encoding::Cp932 && line.kind == Line::Key) {
      // The value as a CP932 file would hold it, so that characters CP932 lacks are kept; one that
      // begins with U+FEFF already is in that form.
      size_t v = content.find('=') + 1;
      while (v < content.size() && (content[v] == ' ' || content[v] == '\t')) ++v;
      // originalValueStart marks where the value begins in the UTF-8 line, so bytes() can reuse
      // the original key text for an edited line.
      std::string_view value = content.substr(v);
      line.originalValueStart = v;
      // The value is put into stored form and the line parsed again, so that value holds what
      // storedValue would have written.
      line.text = line.text.substr(0, line.valueStart) +
                  (beginsWithMark(value) ? std::string(value) : storedValue(value));
      parseLine(line);
    }
    lines_.push_back(std::move(line));
  }
  index();
}

// A blank line or one starting with ';' stays Other. A '[' starts a section whose name runs to ']'
// or to the end of the line. Any other line with '=' and a non-empty key is a Key: "  Size = 12 "
// gives name "size", valueStart 9 and value "12".
void IniDocument::parseLine(Line& line) const {
  line.kind = Line::Other;
  line.name.clear();
  line.value.clear();
  std::string_view t = line.text;
  size_t first = 0;
  while (first < t.size() && isBlank(t[first])) ++first;
  if (first == t.size() || t[first] == ';') return;
  if (t[first] == '[') {
    size_t close = findChar(t, first + 1, ']');
    std::string_view name = t.substr(first + 1, close == std::string_view::npos ? std::string_view::npos : close - first - 1);
    line.kind = Line::Section;
    line.name = normaliseName(name);
    return;
  }
  size_t eq = findChar(t, first, '=');
  if (eq == std::string_view::npos) return;
  std::string key = normaliseName(t.substr(0, eq));
  if (key.empty()) return;
  line.kind = Line::Key;
  line.name = std::move(key);
  size_t v = eq + 1;
  while (v < t.size() && (t[v] == ' ' || t[v] == '\t')) ++v;
  line.valueStart = v;
  line.value = std::string(trim(t.substr(v)));
}

// Each section runs from its header to the next header. lastKey starts at the header and moves to
// each key line in it. Keys before the first header belong to no section and are never found.
void IniDocument::index() {
  sections_.clear();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Line::Section) {
      if (!sections_.empty()) sections_.back().end = i;
      sections_.push_back(SectionInfo{l.name, i, lines_.size(), i});
    } else if (l.kind == Line::Key && !sections_.empty()) {
      sections_.back().lastKey = i;
    }
  }
}

// The first section of that name wins, so keys under a repeated header further down are not
// searched or set.
const IniDocument::SectionInfo* IniDocument::section(const std::string& normName) const {
  for (const SectionInfo& s : sections_)
    if (s.name == normName) return &s;
  return nullptr;
}

// New lines copy the file's first line end, or CR LF when no line has one.
std::string IniDocument::newLineEnd() const {
  for (const Line& l : lines_)
    if (!l.eol.empty()) return l.eol;
  return "\r\n";
}

// Both names are compared normalised, and the first key of that name within the section wins.
const std::string* IniDocument::find(std::string_view sectionName, std::string_view key) const {
  const SectionInfo* s = section(normaliseName(sectionName));
  if (!s) return nullptr;
  std::string k = normaliseName(key);
  for (size_t i = s->header + 1; i < s->end; ++i)
    if (lines_[i].kind == Line::Key && lines_[i].name == k) return &lines_[i].value;
  return nullptr;
}

bool IniDocument::hasSection(std::string_view sectionName) const {
  return section(normaliseName(sectionName)) != nullptr;
}

// CR and LF in the value become spaces so that a value cannot split into more lines.
void IniDocument::set(std::string_view sectionName, std::string_view key, std::string_view value) {
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  const SectionInfo* s = section(normaliseName(sectionName));
  if (s) {
    std::string k = normaliseName(key);
    for (size_t i = s->header + 1; i < s->end; ++i) {
      Line& l = lines_[i];
      if (l.kind == Line::Key && l.name == k) {
        // The key text and the spacing before the value are kept; only the value is replaced.
        l.text = l.text.substr(0, l.valueStart) + v;
        l.edited = true;
        parseLine(l);
        return;
      }
    }
    // A new key goes after the section's last key, or right after the header when the section has
    // none, since lastKey starts there.
    size_t after = s->lastKey;
    // A last line without an end gets one, so the inserted line does not join it.
    if (lines_[after].eol.empty()) lines_[after].eol = newLineEnd();
    Line l;
    l.text = std::string(key) + "=" + v;
    l.edited = true;
    l.eol = newLineEnd();
    parseLine(l);
    // Line positions after the insertion shift, so the sections are indexed again.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1), std::move(l));
    index();
    return;
  }
  // A missing section is appended at the end of the file with its header and the key.
  std::string eol = newLineEnd();
  if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol;
  Line h;
  h.text = "[" + std::string(sectionName) + "]";
  h.edited = true;
  h.eol = eol;
  parseLine(h);
  lines_.push_back(std::move(h));
  Line l;
  l.text = std::string(key) + "=" + v;
  l.edited = true;
  l.eol = eol;
  parseLine(l);
  lines_.push_back(std::move(l));
  index();
}

std::string IniDocument::bytes() const {
  std::string out;
  size_t n = 0;
  for (const Line& l : lines_) n += l.text.size() + l.eol.size();
  out.reserve(n);
  // A CP932 file is written back byte for byte, with only the edited lines changed.
  if (encoding_ == Encoding::Cp932) {
    for (const Line& l : lines_) {
      out += l.text;
      out += l.eol;
    }
    return out;
  }
  // Lines not written to keep their characters, also those that CP932 lacks; so do the values written
  // and the key names of the lines that they replace.
  for (const Line& l : lines_) {
    if (!l.edited) {
      out += l.original;
    } else if (l.kind == Line::Key) {
      // A line added by set has no original, so its key part is converted from CP932.
      out += l.original.empty() ? cp932::toUtf8(std::string_view(l.text).substr(0, l.valueStart))
                                : l.original.substr(0, l.originalValueStart);
      // The value is written as a marked file holds it, as text rather than in stored form.
      out += markedFileValue(std::string_view(l.text).substr(l.valueStart));
    } else {
      out += cp932::toUtf8(l.text);
    }
    out += l.eol;
  }
  switch (encoding_) {
    case Encoding::Utf8Mark: return "\xEF\xBB\xBF" + out;
    case Encoding::Utf16LeMark: return "\xFF\xFE" + cp932::utf8ToUtf16(out, false);
    case Encoding::Utf16BeMark: return "\xFE\xFF" + cp932::utf8ToUtf16(out, true);
    case Encoding::Cp932: break;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------

IniFile::IniFile(std::string path) : path_(std::move(path)) { reload(); }

void IniFile::reload() {
  std::string bytes;
  // A file that cannot be read counts as empty; replaying the pending writes keeps unflushed
  // writes visible to reads.
  if (!readFileBytes(path_, bytes, nullptr)) bytes.clear();
  doc_ = IniDocument(bytes);
  for (const Write& w : pending_) apply(doc_, w);
}

void IniFile::apply(IniDocument& doc, const Write& w) {
  // An if-missing write is tested against the document it is applied to, so at flush a key written
  // meanwhile by another process is kept.
  if (!w.ifMissing || !doc.find(w.section, w.key)) doc.set(w.section, w.key, w.value);
}

void IniFile::add(Write w) {
  apply(doc_, w);
  pending_.push_back(std::move(w));
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
  // The document holds names in CP932 form, so the UTF-8 section and key are converted before the
  // lookup.
  const std::string* v = doc_.find(toFile(section), toFile(key));
  return v ? valueText(*v) : std::string(def);
}

std::string IniFile::readPath(std::string_view section, std::string_view key, std::string_view def) const {
  const std::string* v = doc_.find(toFile(section), toFile(key));
  return v ? pathValue(*v) : std::string(def);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int def) const {
  const std::string* v = doc_.find(toFile(section), toFile(key));
  return v ? parseProfileInt(*v, def) : def;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool def) const {
  // Any non-zero integer is true; a value that is no integer gives the default.
  return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
  return doc_.find(toFile(section), toFile(key)) != nullptr;
}

bool IniFile::sectionExists(std::string_view section) const { return doc_.hasSection(toFile(section)); }

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
  add(Write{toFile(section), toFile(key), storedValue(value)});
}

void IniFile::writePath(std::string_view section, std::string_view key, std::string_view path) {
  add(Write{toFile(section), toFile(key), storedPath(path)});
}

void IniFile::writeStringIfMissing(std::string_view section, std::string_view key, std::string_view value) {
  add(Write{toFile(section), toFile(key), storedValue(value), true});
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

bool IniFile::flush(std::string* error) {
  // With nothing pending, the file and the lock are not touched.
  if (pending_.empty()) return true;
  // The lock is held across reading, merging and replacing, so that two processes flushing through
  // this lock file do not lose each other's keys.
  FileLock lock(path_);
  if (!lock.locked()) {
    if (error) *error = lock.error();
    return false;
  }
  std::string current;
  // A file that exists but cannot be read is left alone rather than replaced by our keys only.
  if (!readFileBytes(path_, current, error)) return false;
  IniDocument doc(current);
  for (const Write& w : pending_) apply(doc, w);
  // On a failure, pending_ and doc_ stay as they were, so a later flush tries the same writes
  // again.
  if (!replaceFile(path_, doc.bytes(), error)) return false;
  // After success, reads see the file as written, including keys that other processes added.
  doc_ = std::move(doc);
  pending_.clear();
  return true;
}

std::string unwritableSettingsText(const std::string& path, const std::string& reason) {
  // The path line is left out when the path is empty.
  return "設定ﾌｧｲﾙに書き込めません｡\n" + (path.empty() ? "" : path + "\n") + reason;
}

bool writeIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value, std::string* error) {
  // A fresh IniFile reads the file, and the one key is flushed at once.
  IniFile ini(path);
  ini.writeString(section, key, value);
  return ini.flush(error);
}

}  // namespace config

/*
 * Implements TUtility and the globals Utility, OsName and OsCode: file probes that open without
 * waiting on FIFOs, a version search in a mapped file, the system name from os-release or uname,
 * byte-size and character-code texts, and the code page 932 replace-all built on text_search. The
 * window layer's services are reached only through the three std::function hooks, each checked
 * before it is called. EnableShutdownPrivilege reads OsCode, which the caller sets from
 * GetOsVersion's result.
 */
#include "util/utility.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "util/cp932.h"
#include "util/desktop_link.h"
#include "util/file_version_marker.h"
#include "util/program_folder.h"
#include "util/prompts.h"
#include "util/regular_file.h"
#include "util/text_search.h"

TUtility Utility;
std::string OsName;
int OsCode = 0;

namespace {

// Read through a volatile pointer, so that the marker stays in every program that links this file
// and the search key below is not a second copy of it in the binary.
const char* volatile markerRef = fileVersionMarker();

// A version value is at most this many bytes before its terminating NUL; longer candidates are
// skipped.
constexpr size_t kMaxVersionText = 64;

// Any read failure, a missing file or a FIFO included, gives an empty text, which
// osNameFromRelease turns into no name.
std::string readFile(const char* path) {
  std::string text;
  return readRegularFile(path, text) ? text : std::string();
}

// A value of an os-release line: quoted ("..." with backslash escapes, or '...') or bare.
std::string unquoteOsRelease(const std::string& raw) {
  // Below two bytes a lone quote stays as it is. Inside double quotes a backslash keeps the next
  // byte, so the raw value "a\"b" gives a"b; inside single quotes a backslash is kept. The value
  // ends at the closing quote, or at the end when none follows.
  if (raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'')) {
    char q = raw[0];
    std::string out;
    for (size_t i = 1; i < raw.size() && raw[i] != q; ++i) {
      if (q == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
      out += raw[i];
    }
    return out;
  }
  return raw;
}

// Fixed-point text with 3 decimals of a positive value, rounded half away from zero to 6 significant
// digits where the integer part leaves fewer than 3 decimals for them.
std::string fixed3Of6(double x) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.80f", x);  // exact for the binary fractions this gets
  std::string s(buf);
  size_t point = s.find('.');
  std::string intPart = s.substr(0, point), frac = s.substr(point + 1);
  size_t firstNonZero = intPart.find_first_not_of('0');
  int intDigits = firstNonZero == std::string::npos ? 0 : static_cast<int>(intPart.size() - firstNonZero);
  // At most 6 significant digits and never more than 3 decimals: 1.5 keeps 3 decimals, 12345.6
  // keeps 1, 123456.7 keeps none.
  int decimals = std::max(0, std::min(3, 6 - intDigits));

  std::string digits = intPart + frac.substr(0, decimals);
  // Only the first dropped digit decides, and a carry runs through the 9s: 9999.999 gives digits
  // 999999, carried to 1000000, then 10000.000.
  if (frac[decimals] >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) ++digits[i];
    else digits.insert(digits.begin(), '1');
  }
  std::string ip = digits.substr(0, digits.size() - decimals);
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  std::string fp = digits.substr(digits.size() - decimals);
  // Decimals not kept are filled with zeros, so 123456.7 becomes 123457.000.
  fp.append(3 - decimals, '0');
  return ip + "." + fp;
}

}  // namespace

std::string TUtility::GetFileVersion(const std::string& file) const {
  // The key is the marker text up to and including its first '='; without an '=' the whole marker
  // is the key.
  const char* marker = markerRef + 1;  // past the leading NUL
  const char* eq = std::strchr(marker, '=');
  std::string key(marker, eq ? static_cast<size_t>(eq - marker + 1) : std::strlen(marker));

  // O_NONBLOCK keeps the open of a FIFO from waiting; anything but a non-empty regular file gives
  // an empty version.
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(fd);
    return {};
  }
  size_t size = static_cast<size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays readable after its descriptor is closed.
  close(fd);
  if (map == MAP_FAILED) return {};

  std::string result;
  const char* data = static_cast<const char*>(map);
  const char* end = data + size;
  const char* p = data;
  while (p < end) {
    const void* hit = memmem(p, static_cast<size_t>(end - p), key.data(), key.size());
    if (!hit) break;
    const char* v = static_cast<const char*>(hit) + key.size();
    const char* limit = std::min(end, v + kMaxVersionText + 1);
    // A candidate must end in a NUL within kMaxVersionText bytes, be non-empty and hold only
    // printable ASCII; otherwise the search resumes one byte past the hit, so the first valid
    // occurrence wins.
    const char* nul = static_cast<const char*>(std::memchr(v, '\0', static_cast<size_t>(limit - v)));
    bool printable = nul && nul > v;
    for (const char* c = v; printable && c < nul; ++c)
      if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) > 0x7E) printable = false;
    if (printable) {
      result.assign(v, nul);
      break;
    }
    p = static_cast<const char*>(hit) + 1;
  }
  munmap(map, size);
  return result;
}

std::string osNameFromRelease(const std::string& text) {
  std::string pretty, name;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // CRLF endings are accepted; lines without '=' and comment lines are skipped, and a later line
    // with the same key replaces an earlier one.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos || line[0] == '#') continue;
    std::string k = line.substr(0, eq);
    if (k == "PRETTY_NAME") pretty = unquoteOsRelease(line.substr(eq + 1));
    else if (k == "NAME") name = unquoteOsRelease(line.substr(eq + 1));
  }
  return pretty.empty() ? name : pretty;
}

int TUtility::GetOsVersion() {
  std::string name;
  // The first of the two files that yields a name wins; failing both, uname gives sysname and
  // release joined by a space.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    name = osNameFromRelease(readFile(path));
    if (!name.empty()) break;
  }
  if (name.empty()) {
    utsname u{};
    if (uname(&u) == 0 && u.sysname[0]) name = std::string(u.sysname) + " " + u.release;
  }
  if (name.empty()) {
    OsName.clear();
    return -1;
  }
  OsName = "OS=" + name + " ";
  return 40;
}

bool TUtility::EnableShutdownPrivilege() const {
  // The immediate forced shutdown that other codes got belongs to a system family that does not
  // exist here; without code 40 the caller simply does not power off.
  return OsCode == 40;
}

bool TUtility::CreateShortcut(int where, const std::string& linkName) const {
  return CreateShortcut(where, linkName, executablePath());
}

bool TUtility::CreateShortcut(int where, const std::string& linkName, const std::string& program) const {
  // An entry with such bytes is refused by the desktop without a word; say why none is made instead.
  if (std::string part = desktop_link::unnamablePart(program); !part.empty()) {
    // When the part that no entry can hold is the whole path, the message speaks of the file name,
    // otherwise of the folder name, and shows the part through cp932::pathText.
    bool file = part.size() == program.size();
    std::string name = file ? "ﾌｧｲﾙ名" : "ﾌｫﾙﾀﾞ名";
    std::string text = (file ? "ﾌﾟﾛｸﾞﾗﾑの" : "ﾌﾟﾛｸﾞﾗﾑの有る") + name +
                       "にUTF-8でない文字が有る為ｼｮｰﾄｶｯﾄを作成できません｡\n" + cp932::pathText(part) + "\n" + name +
                       "を付け直してから作成してください｡";
    prompts().show(Prompt::dialog(DialogType::Error, text, PromptButtons::Ok));
    return false;
  }
  return !desktop_link::create(where, linkName, program).empty();
}

mail::Result TUtility::SendMail(const std::string& address, const std::string& subject,
                                const std::string& body) {
  return mail::send(mail_, address, subject, body);
}

double TUtility::QueryFileSize(const std::string& path) const {
  // Opened rather than only stat'ed, with O_NONBLOCK so that a FIFO does not hold the call;
  // anything but a regular file gives -1.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  close(fd);
  return ok ? static_cast<double>(st.st_size) : -1;
}

bool TUtility::IsCharNotIn(char ch, const std::string& set) const { return !IsCharIn(ch, set); }

bool TUtility::IsCharIn(char ch, const std::string& set) const {
  return set.find(ch) != std::string::npos;
}

std::string TUtility::ReplaceAll(const std::string& text, const std::string& from,
                                 const std::string& to) const {
  return text::applySpan(text, text::replaceEvery(text, from, to, text::LetterCase::Exact, text::Encoding::Cp932));
}

std::string TUtility::FormatCharCode(const std::string& ch) const {
  static const char hex[] = "0123456789ABCDEF";
  auto two = [](unsigned char b) { return std::string{hex[b >> 4], hex[b & 15]}; };
  std::string result;
  // lead holds a pending lead byte. Each complete character overwrites result, so bytes 41 82 A0
  // give "(0041)" and then "(82A0)"; a lead byte with nothing after it leaves the earlier result,
  // and alone it gives "".
  int lead = -1;
  for (char c : ch) {
    unsigned char b = static_cast<unsigned char>(c);
    if (lead < 0 && cp932::isLeadByte(b)) {
      lead = b;
    } else if (lead >= 0) {
      result = "(" + two(static_cast<unsigned char>(lead)) + two(b) + ")";
      lead = -1;
    } else {
      result = "(00" + two(b) + ")";
    }
  }
  return result;
}

WorkArea TUtility::GetWorkArea() const { return workArea_ ? workArea_() : WorkArea{}; }

std::string TUtility::FormatByteSize(std::int64_t size) const {
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  double x = static_cast<double>(size);
  int i = 0;
  // Strictly greater: 1024 bytes stay as bytes, 1536 gives 1.500KB, and 1,048,576 stops at 1024
  // after one division and gives 1024.000KB.
  while (x > 1024) {
    x = x * (1.0 / 1024);
    ++i;
  }
  if (i == 0) return std::to_string(size) + "ﾊﾞｲﾄ";
  // Five or more divisions have no unit in the table and get "?".
  return fixed3Of6(x) + (i <= 4 ? units[i - 1] : "?");
}

void TUtility::SetWorkAreaProvider(std::function<WorkArea()> provider) { workArea_ = std::move(provider); }
void TUtility::SetScreenSaverSwitch(std::function<void(bool)> fn) { screenSaver_ = std::move(fn); }
void TUtility::SetPowerOffHandler(std::function<bool()> fn) { powerOff_ = std::move(fn); }

// Without an installed switch the request is dropped.
void TUtility::ScreenSaverActive(bool active) {
  if (screenSaver_) screenSaver_(active);
}

bool TUtility::PowerOff() { return powerOff_ ? powerOff_() : false; }

/*
 * Builds freedesktop launcher entries and writes them into the desktop or applications folder.
 * create validates the link name and the program path, resolves the folder through linkFolder,
 * assembles the entry with entryText and writes it atomically. The desktop folder comes from the
 * XDG_DESKTOP_DIR environment value, which a setting in user-dirs.dirs overrides. Every folder
 * passes through stripTrailingSlashes, so appending "/name" never gives a doubled slash.
 */
#include "util/desktop_link.h"

#include "util/atomic_file.h"
#include "util/cp932.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "util/program_folder.h"
#include "util/regular_file.h"

namespace fs = std::filesystem;

namespace desktop_link {
namespace {

// Stops at one byte, so "/" stays the root, while "/home/u//" becomes "/home/u".
std::string stripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// An XDG base directory from the environment; relative values are invalid and ignored.
std::string xdgBase(const char* var, const char* fallbackUnderHome) {
  if (const char* v = std::getenv(var); v && v[0] == '/') return stripTrailingSlashes(v);
  // With HOME "/home/u/" and no variable set, "/.config" gives "/home/u/.config".
  return stripTrailingSlashes(homeFolder()) + fallbackUnderHome;
}

// "$HOME/x", "${HOME}/x" and "/x" are the forms a user-dirs value may take.
std::string expandUserDir(const std::string& value, const std::string& home) {
  for (const char* prefix : {"$HOME", "${HOME}"}) {
    std::string p(prefix);
    // The prefix must end the value or be followed by "/", so "$HOMEDIR/x" is not expanded;
    // "$HOME/Desk" with home "/home/u" gives "/home/u/Desk".
    if (value.compare(0, p.size(), p) == 0 && (value.size() == p.size() || value[p.size()] == '/'))
      return stripTrailingSlashes(home + value.substr(p.size()));
  }
  if (!value.empty() && value[0] == '/') return stripTrailingSlashes(value);
  // A relative value gives "", which callers treat as not set.
  return {};
}

// The general escapes of string values in a desktop entry.
std::string escapeValue(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Only a leading space needs the "\s" escape; spaces elsewhere stay as they are.
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string desktopDirFromUserDirs(const std::string& text, const std::string& home) {
  std::string result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#') continue;
    static const std::string key = "XDG_DESKTOP_DIR=";
    if (line.compare(b, key.size(), key) != 0) continue;
    std::string raw = line.substr(b + key.size());
    std::string value;
    if (!raw.empty() && raw[0] == '"') {
      size_t i = 1;
      for (; i < raw.size() && raw[i] != '"'; ++i) {
        // A backslash takes the next character literally, so \" stays in the value instead of
        // closing the quotes.
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value += raw[i];
      }
      if (i >= raw.size()) continue;  // unterminated
    } else {
      // An unquoted value ends at its first space or tab.
      value = raw.substr(0, raw.find_first_of(" \t"));
    }
    // Like the shell that normally reads the file, the last assignment wins.
    result = expandUserDir(value, stripTrailingSlashes(home));
  }
  return result;
}

std::string desktopFolder() {
  std::string home = stripTrailingSlashes(homeFolder());
  std::string dir;
  if (const char* v = std::getenv("XDG_DESKTOP_DIR"); v && *v) dir = expandUserDir(v, home);
  // Checked after the environment, so a usable setting in the file replaces it.
  if (std::string text; readRegularFile(xdgBase("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs", text)) {
    if (std::string fromFile = desktopDirFromUserDirs(text, home); !fromFile.empty())
      dir = fromFile;
  }
  return dir.empty() ? home + "/Desktop" : dir;
}

std::string applicationsFolder() { return xdgBase("XDG_DATA_HOME", "/.local/share") + "/applications"; }

std::string linkFolder(int where) {
  if (where == 1) return desktopFolder();
  if (where == 2) return applicationsFolder();
  return {};
}

std::string quoteExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    // The shell-like characters get a backslash inside the quotes, and "%" is doubled because the
    // format reserves it for field codes. escapeValue then doubles every backslash, so a"b becomes
    // "a\\"b" in the file.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  return escapeValue(quoted);
}

std::string unnamablePart(const std::string& program) {
  // begin may equal size(), so an empty last name after a trailing slash is still checked. For
  // "/x/<bad>/y" the result is "/x/<bad>".
  for (size_t begin = 0; begin <= program.size();) {
    size_t end = program.find('/', begin);
    if (end == std::string::npos) end = program.size();
    if (!cp932::isUtf8(std::string_view(program).substr(begin, end - begin))) return program.substr(0, end);
    begin = end + 1;
  }
  return {};
}

std::string iconFor(const std::string& program) {
  fs::path p(program);
  for (const char* ext : {".png", ".svg"}) {
    // For "/opt/app/run.sh" this tries "/opt/app/run.png", then "/opt/app/run.svg".
    fs::path icon = p.parent_path() / (p.stem().string() + ext);
    std::error_code ec;
    // The error_code form makes a missing or unreadable file count as absent instead of throwing.
    if (fs::is_regular_file(icon, ec)) return icon.string();
  }
  return "application-x-executable";
}

std::string entryText(const std::string& linkName, const std::string& program, const std::string& icon) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + escapeValue(linkName) + "\n";
  // %F: files dropped on the entry or sent to it reach the program as arguments.
  text += "Exec=" + quoteExecArgument(program) + " %F\n";
  text += "Path=" + escapeValue(fs::path(program).parent_path().string()) + "\n";
  text += "Icon=" + escapeValue(icon) + "\n";
  text += "Terminal=false\n";
  return text;
}

std::string create(int where, const std::string& linkName, const std::string& program) {
  std::string folder = linkFolder(where);
  // An empty, slashed, "." or ".." link name returns "" and writes nothing.
  if (folder.empty() || program.empty() || linkName.empty() ||
      linkName.find('/') != std::string::npos || linkName == "." || linkName == ".." ||
      !unnamablePart(program).empty())
    return {};
  std::error_code ec;
  // A failure here does not throw; create goes on to the write regardless.
  fs::create_directories(folder, ec);
  std::string path = folder + "/" + linkName + ".desktop";
  // A launcher on the desktop must be executable to be trusted; menu entries need not be.
  mode_t mode = where == 1 ? 0755 : 0644;
  // On a failed write the result is "".
  if (!writeFileAtomically(path, entryText(linkName, program, iconFor(program)), nullptr, static_cast<int>(mode))) return {};
  return path;
}

}  // namespace desktop_link

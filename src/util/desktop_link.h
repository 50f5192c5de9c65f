#pragma once
// Launcher entries (freedesktop ".desktop" files) for a program: on the desktop, or in the user's
// applications folder, where file managers offer it for opening files.
#include <string>

namespace desktop_link {

// The desktop folder as `xdg-user-dir DESKTOP` names it: XDG_DESKTOP_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (default ~/.config), else ~/Desktop.
std::string desktopFolder();

// $XDG_DATA_HOME/applications (default ~/.local/share/applications).
std::string applicationsFolder();

// where 1: desktopFolder(); 2: applicationsFolder(); anything else: "".
std::string linkFolder(int where);

// The value of XDG_DESKTOP_DIR in the text of a user-dirs.dirs file, "$HOME" expanded to home;
// "" when the text does not set it to an absolute or $HOME-relative path.
std::string desktopDirFromUserDirs(const std::string& text, const std::string& home);

// One argument of an Exec key, quoted and escaped as the desktop-entry format requires.
std::string quoteExecArgument(const std::string& arg);

// The entry's text: Name = linkName, Exec = the program (files passed on), Path = its folder, Icon.
std::string entryText(const std::string& linkName, const std::string& program, const std::string& icon);

// What keeps an entry from naming the program: the entry is UTF-8 text, so a path holding a name in
// other bytes (a folder named in Shift-JIS on a Windows machine) cannot go into Exec and Path. The
// path up to and including the first such name; "" when every name is UTF-8.
std::string unnamablePart(const std::string& program);

// The icon for a program: "<folder>/<name>.png" or ".svg" beside it when present, else a generic one.
std::string iconFor(const std::string& program);

// Writes "<folder of where>/<linkName>.desktop" for the program atomically, replacing an existing
// one; creates the folder when missing. Returns the written path, or "" on failure. Writes nothing,
// and leaves an existing entry as it is, when unnamablePart(program) is not "".
std::string create(int where, const std::string& linkName, const std::string& program);

}  // namespace desktop_link

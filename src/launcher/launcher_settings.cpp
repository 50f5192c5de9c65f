/*
 * Reads and writes the launcher's four settings in section "Main" of its INI file through
 * config::IniFile. When reading, the defaults passed are 0, 0, empty and false. When writing, all
 * four keys are set first, and the result comes from the single flush at the end, which also fills
 * in the error text.
 */
#include "launcher/launcher_settings.h"

#include "config/ini_file.h"
#include "util/program_folder.h"

namespace launcher {

namespace {
const char* const kMain = "Main";
}

std::string launcherIniPath() { return programFile(".INI", "TesMenu"); }

LauncherSettings readLauncherSettings(const std::string& iniPath) {
  config::IniFile ini(iniPath);
  LauncherSettings s;
  s.Left = ini.readInteger(kMain, "Left", 0);
  s.Top = ini.readInteger(kMain, "Top", 0);
  s.Path = ini.readString(kMain, "Path", "");
  s.Disp = ini.readBool(kMain, "Disp", false);
  return s;
}

bool writeLauncherSettings(const std::string& iniPath, const LauncherSettings& s, std::string* error) {
  config::IniFile ini(iniPath);
  ini.writeInteger(kMain, "Top", s.Top);
  ini.writeInteger(kMain, "Left", s.Left);
  ini.writeString(kMain, "Path", s.Path);
  ini.writeBool(kMain, "Disp", s.Disp);
  return ini.flush(error);
}

}  // namespace launcher

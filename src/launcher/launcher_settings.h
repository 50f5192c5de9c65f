#pragma once
// The launcher's own INI file: window position, TesvoV3's folder and the button layout.
#include <string>

namespace launcher {

struct LauncherSettings {
  int Left = 0;
  int Top = 0;
  std::string Path;     // the folder of TesvoV3, no trailing "/"
  bool Disp = false;    // false: two rows; true: two columns
};

// "TesMenu.INI" in the program folder (TESVOV3_HOME when set).
std::string launcherIniPath();

LauncherSettings readLauncherSettings(const std::string& iniPath);
// Writes Top, Left, Path and Disp of section "Main"; false with a reason when the file cannot be written.
bool writeLauncherSettings(const std::string& iniPath, const LauncherSettings& s, std::string* error = nullptr);

}  // namespace launcher

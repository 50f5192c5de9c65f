#pragma once
// The main INI file ("TesvoV3.INI" beside the program): what the main window reads when it is
// created and writes when it closes. Dialog sections of the same file ("UserPos", "SetdataPos"...)
// are written by their dialogs through config::IniFile on IniPath.
#include <string>
#include <vector>

#include "config/comm_setting.h"
#include "config/options.h"
#include "util/window_bounds.h"

// The main INI file's path, set once at start; every reader and writer of the file uses it.
extern std::string IniPath;

namespace config {

// programFile(".INI").
std::string mainIniPath();

// A dialog's "Left" and "Top" under its own section of the main INI file, and with dirPath its
// "DirPath"; nothing before IniPath is known.
void writeDialogPosition(const std::string& section, int left, int top, const std::string* dirPath = nullptr);

struct MainIniValues {
  TWindowBounds Window{10, 10, 470, 550};  // [Main] Top, Left, Height, Width
  std::vector<std::string> RecentFiles = std::vector<std::string>(5);  // [Recent File List] File1..File5
  std::string DataFolder;                  // [Setting] DirPath; default the home folder
  int SetNo = 1;                           // [Setting] SetNo, always 1..12
  TOptionValues Options;
  TPrintOptions Print;
};

// The values of the main INI file that every instance shares (the rest is each instance's own:
// the window's place, the recent files, the data folder, the set number).
struct MainIniShared {
  TOptionValues Options;
  TPrintOptions Print;
};

// The shared values as this instance last read them from the main INI file or wrote them there. A
// value of OptionValues or PrintOptions that still equals its copy here is no change of this
// instance, so its writes leave what another instance stored in the file.
extern MainIniShared MainIniStored;

// Every value with its default (the home folder as the data folder).
MainIniValues defaultMainIniValues();

// Reads the file in the creation handler's order; missing file, section or key gives the default,
// a set number outside 1..12 reads as 1. RecentFiles always holds five entries. Never creates the file.
MainIniValues readMainIni(const std::string& path);

// Writes the close handler's keys in its order as one rewrite of the file as it is then: [Main] Top,
// Left, Width, Height only with writeWindowBounds (the current set keeps no own position), then the
// recent files (always five, empty ones as empty values), [Setting], [Options], [Setting] user types
// and ports, [Print]. With stored, a shared value is written only where it differs from its copy
// there, or where the file lacks its key, and stored then takes the values written. Other sections
// and keys of the file stay as they are. False when the file cannot be written.
bool writeMainIni(const std::string& path, const MainIniValues& v, bool writeWindowBounds,
                  MainIniShared* stored = nullptr, std::string* error = nullptr);

// Takes the given options anew from the file, as a dialog that shows them opens: each in memory
// follows the file unless this instance changed it (it differs from its copy in stored), and
// stored takes the file's values.
void followMainIni(const std::string& path, const std::vector<std::string TOptionValues::*>& members,
                   TOptionValues& memory, TOptionValues& stored);

// The close handler's writes together: the main INI file ([Main] only when the current set keeps no
// own position), then, when it keeps one, its "Pos" keys in "Setting.ini" from v.Window. Both are
// tried; false when either failed, with the first failure in *error, so the window reports it once
// and still closes.
bool writeAtClose(const std::string& mainIniPath, const std::string& settingPath, const MainIniValues& v,
                  int setNo, const TCommSetting& currentSet, MainIniShared* stored, std::string* error = nullptr);

// The caption at start: the made title, and when the operating system is known (osCode != -1) ten
// blanks and its name.
std::string startTitle(const std::string& madeTitle, int osCode, const std::string& osName);

}  // namespace config

#pragma once
// Where the program keeps its own files (INI files, completion list, joined-send file, logs).
#include <string>

// TESVOV3_HOME when set; else the folder of the running program when it is writable; else
// $XDG_CONFIG_HOME/TesvoV3 (default ~/.config/TesvoV3), created on demand. No trailing "/".
std::string programFolder();

// The same rule for a program that lives in programDir (the launcher asks it for TesvoV3's folder).
std::string programFolderFor(const std::string& programDir);

// A file of the program: the folder, "/", the program's name and the suffix (".INI", "_S.log").
std::string programFile(const std::string& suffix, const std::string& programName = "TesvoV3");

// The running executable's full path ("" when it cannot be found).
std::string executablePath();

// The user's home folder (stands in for the drive "C:" of the defaults).
std::string homeFolder();

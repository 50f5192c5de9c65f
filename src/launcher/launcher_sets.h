#pragma once
// What the twelve buttons show and what a click starts, from the folder that holds TesvoV3.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct ButtonState {
  std::string caption;   // plain text, shown as it is
  bool enabled = false;
};

// The program file in the folder: "<folder>/TesvoV3".
std::string programIn(const std::string& folder);
// True when the folder holds TesvoV3 as a regular file.
bool holdsProgram(const std::string& folder);

// The sets' names from the "Setting.ini" that TesvoV3 uses for that folder. Without a folder or
// without TesvoV3 in it, every button is disabled and blank; a set without a name is disabled and
// reads "設定" + its number.
std::array<ButtonState, 12> buttonStates(const std::string& folder);

// A set's name as the button holds it: at most 199 bytes as the file stores it, never a partial
// character.
std::string limitName(const std::string& utf8Name);

struct LaunchCommand {
  std::string program;
  std::vector<std::string> arguments;
};

// The start of TesvoV3 for the button of set n (1 to 12): the program and its one argument "/n=" + n.
std::optional<LaunchCommand> launchCommand(const std::string& folder, int n);

// Why the program cannot be started, or "" when it can be tried.
std::string startRefusal(const std::string& program);

}  // namespace launcher

/*
 * Builds the program path from a folder, labels and enables the twelve buttons from the names in
 * the Setting.ini of the folder's program folder, builds the command that starts set n, and gives
 * the message that refuses a start, empty when none applies.
 */
#include "launcher/launcher_sets.h"

#include <unistd.h>

#include <filesystem>

#include "config/ini_file.h"
#include "util/program_folder.h"

namespace launcher {

namespace fs = std::filesystem;

std::string programIn(const std::string& folder) {
  std::string dir = folder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + (dir == "/" ? "" : "/") + "TesvoV3";
}

bool holdsProgram(const std::string& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_regular_file(programIn(folder), ec);
}

std::string limitName(const std::string& utf8Name) { return config::limitStoredValue(utf8Name, 199); }

std::array<ButtonState, 12> buttonStates(const std::string& folder) {
  std::array<ButtonState, 12> states{};
  if (!holdsProgram(folder)) return states;
  config::IniFile settings(programFolderFor(folder) + "/Setting.ini");
  for (int n = 1; n <= 12; ++n) {
    std::string name = limitName(settings.readString("Setting" + std::to_string(n), "Name", ""));
    ButtonState& b = states[static_cast<std::size_t>(n - 1)];
    // A set without a name stays disabled and shows a numbered default caption.
    b.enabled = !name.empty();
    b.caption = name.empty() ? "設定" + std::to_string(n) : name;
  }
  return states;
}

std::optional<LaunchCommand> launchCommand(const std::string& folder, int n) {
  if (n < 1 || n > 12) return std::nullopt;
  return LaunchCommand{programIn(folder), {"/n=" + std::to_string(n)}};
}

std::string startRefusal(const std::string& program) {
  std::error_code ec;
  if (!fs::exists(program, ec)) return "ﾌｧｲﾙが見つかりません｡";
  if (!fs::is_regular_file(program, ec)) return "ﾌｧｲﾙではありません｡";
  // Tested in order: missing, not a regular file, not executable; the first that holds gives the
  // message.
  if (access(program.c_str(), X_OK) != 0) return "実行する権限がありません｡";
  return {};
}

}  // namespace launcher

/*
 * Decides which folder holds the program's own files and builds file paths in it. TESVOV3_HOME
 * wins and is created. Otherwise the executable's folder is used when it is writable. Otherwise
 * TesvoV3 under the XDG config home is used and created. programFolder finds the executable
 * through /proc/self/exe and applies programFolderFor to its folder.
 */
#include "util/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::string executablePath() {
  char buf[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length; a failure
  // gives "".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME gives "/".
  return home && *home ? std::string(home) : std::string("/");
}

std::string programFolder() {
  std::string exe = executablePath();
  return programFolderFor(exe.empty() ? std::string() : fs::path(exe).parent_path().string());
}

std::string programFolderFor(const std::string& programDir) {
  if (const char* h = std::getenv("TESVOV3_HOME"); h && *h) {
    std::string folder(h);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code ec;
    // Creation errors are kept in ec and not reported; the folder path is returned either way.
    fs::create_directories(folder, ec);
    return folder;
  }
  // Without writable access to the program's folder, the files go to the config folder instead.
  if (!programDir.empty() && access(programDir.c_str(), W_OK) == 0) {
    std::string dir = programDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  std::string base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) base = x;
  else base = homeFolder() + "/.config";
  std::string folder = base + "/TesvoV3";
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

std::string programFile(const std::string& suffix, const std::string& programName) {
  return programFolder() + "/" + programName + suffix;
}

#include "config/serial_ports.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

namespace config {

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "ttyUSB2" before "ttyUSB10": runs of digits compare by their value.
bool naturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && isDigit(a[ie])) ++ie;
      while (je < b.size() && isDigit(b[je])) ++je;
      std::string_view da(a.data() + i, ie - i), db(b.data() + j, je - j);
      while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
      while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
      if (da.size() != db.size()) return da.size() < db.size();
      if (da != db) return da < db;
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

std::vector<std::string> withPrefix(const std::vector<std::string>& names, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& n : names)
    if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0) out.push_back(n);
  std::sort(out.begin(), out.end(), naturalLess);
  return out;
}

}  // namespace

std::vector<std::string> SystemSerialDevices::names(const std::string& folder) const {
  std::vector<std::string> out;
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.empty() || n == "." || n == "..") continue;
    out.push_back(std::move(n));
  }
  ::closedir(d);
  return out;
}

bool SystemSerialDevices::opens(const std::string& path) const {
  // Non-blocking, so that a line without carrier or a slow adapter cannot hold the dialog.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A port that a transfer of another program holds is not offered.
  bool usable = ::isatty(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return usable;
}

std::string comDevicePath(int n) { return "/dev/ttyS" + std::to_string(n - 1); }

bool isExcludedPort(const std::string& port, const std::string& excluded1, const std::string& excluded2) {
  const std::string p = upper(port);
  return p == upper(excluded1) || p == upper(excluded2);
}

bool isPortUsable(const SerialDevices& devices, int n, const std::string& excluded1, const std::string& excluded2) {
  if (isExcludedPort("COM" + std::to_string(n), excluded1, excluded2)) return false;
  return devices.opens(comDevicePath(n));
}

std::vector<std::string> buildPortList(const SerialDevices& devices, const std::string& excluded1,
                                       const std::string& excluded2) {
  std::vector<std::string> list;
  for (int n = 1; n <= kComPortCount; ++n)
    if (isPortUsable(devices, n, excluded1, excluded2)) list.push_back("COM" + std::to_string(n));

  std::vector<std::string> paths;
  const std::vector<std::string> dev = devices.names("/dev");
  for (const char* prefix : {"ttyUSB", "ttyACM"})
    for (const std::string& n : withPrefix(dev, prefix)) paths.push_back("/dev/" + n);
  std::vector<std::string> byId = devices.names("/dev/serial/by-id");
  std::sort(byId.begin(), byId.end(), naturalLess);
  for (const std::string& n : byId) paths.push_back("/dev/serial/by-id/" + n);

  for (const std::string& p : paths)
    if (!isExcludedPort(p, excluded1, excluded2) && devices.opens(p)) list.push_back(p);
  list.push_back(kNoPortItem);
  return list;
}

PortBox portBoxFor(const std::vector<std::string>& list, const std::string& storedPort) {
  PortBox box;
  for (const std::string& p : list) box.items.push_back(PortItem{p, p});
  if (storedPort.empty()) return box;
  for (size_t i = 0; i < box.items.size(); ++i) {
    if (box.items[i].port == storedPort) {
      box.selected = static_cast<int>(i);
      return box;
    }
  }
  size_t at = box.items.size();
  if (at > 0 && box.items.back().port == kNoPortItem) --at;
  box.items.insert(box.items.begin() + static_cast<std::ptrdiff_t>(at),
                   PortItem{storedPort, storedPort + kUnavailableMark});
  box.selected = static_cast<int>(at);
  return box;
}

}  // namespace config

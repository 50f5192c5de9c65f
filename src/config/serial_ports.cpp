/*
 * Builds the list of serial ports that the setting-set dialog offers, and the box that shows a
 * stored port within that list. buildPortList first probes COM1..COM30 through /dev/ttyS0..29,
 * then gathers /dev/ttyUSB*, /dev/ttyACM*, the driver-backed terminals of /sys/class/tty and
 * /dev/serial/by-id entries, keeps those that are not excluded and open now, and ends with
 * kNoPortItem. Every folder read and device probe goes through a SerialDevices, so
 * SystemSerialDevices probes the machine and another implementation can stand in for it.
 * portBoxFor then places the stored port in that list, and isStoredPortUsable decides whether the
 * port is marked as not available.
 */
#include "config/serial_ports.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace config {

namespace {

// Only ASCII a-z change, and other bytes (UTF-8 sequences included) stay as they are, so
// isExcludedPort ignores case for Latin letters only.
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
    // Leading zeros are dropped; a shorter digit run is then the smaller value, and runs of equal
    // length compare as text. "ttyUSB2" against "ttyUSB10": runs "2" and "10", sizes 1 < 2, so it
    // returns true. "007" and "7" are equal and the scan goes on behind them.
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
  // When one name runs out, the one with less left is smaller ("ttyS" before "ttyS0"); equal rests
  // give false both ways, which std::sort needs.
  return a.size() - i < b.size() - j;
}

std::vector<std::string> withPrefix(const std::vector<std::string>& names, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& n : names)
    if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0) out.push_back(n);
  std::sort(out.begin(), out.end(), naturalLess);
  return out;
}

// "ttyS0".."ttyS29" are listed as COM1..COM30.
bool isComDeviceName(const std::string& name) {
  // Only ttyS0..ttyS29 count as COM names; ttyS30 and above go through driverBackedTerminals as
  // paths.
  for (int n = 1; n <= kComPortCount; ++n)
    if (name == "ttyS" + std::to_string(n - 1)) return true;
  return false;
}

// The terminals of /sys/class/tty that a driver backs, as /dev paths. Virtual consoles, the
// pseudo-terminal multiplexer and the like have no "device" link and stay out. Sysfs writes a "/"
// of a device name as "!".
std::vector<std::string> driverBackedTerminals(const SerialDevices& devices) {
  static const std::string kClass = "/sys/class/tty";
  std::vector<std::string> out;
  for (std::string n : devices.names(kClass)) {
    if (isComDeviceName(n)) continue;
    const std::vector<std::string> entries = devices.names(kClass + "/" + n);
    // A missing or unreadable folder gives no entries, so the terminal is skipped.
    if (std::find(entries.begin(), entries.end(), "device") == entries.end()) continue;
    std::replace(n.begin(), n.end(), '!', '/');
    out.push_back(std::move(n));
  }
  return out;
}

}  // namespace

bool parseComName(const std::string& port, int& n) {
  // Four to six characters allow one to three digits, so v stays at or below 999; "COM" is
  // case-sensitive, "COM0" fails the v < 1 check, and "COM007" gives 7.
  if (port.size() < 4 || port.size() > 6 || port.compare(0, 3, "COM") != 0) return false;
  int v = 0;
  for (size_t i = 3; i < port.size(); ++i) {
    if (!isDigit(port[i])) return false;
    v = v * 10 + (port[i] - '0');
  }
  if (v < 1) return false;
  n = v;
  return true;
}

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

// n = 1 gives "/dev/ttyS0".
std::string comDevicePath(int n) { return "/dev/ttyS" + std::to_string(n - 1); }

bool isExcludedPort(const std::string& port, const std::string& excluded1, const std::string& excluded2) {
  const std::string p = upper(port);
  return p == upper(excluded1) || p == upper(excluded2);
}

bool isPortUsable(const SerialDevices& devices, int n, const std::string& excluded1, const std::string& excluded2) {
  // The name is checked before the device is opened, so an excluded port is never probed.
  if (isExcludedPort("COM" + std::to_string(n), excluded1, excluded2)) return false;
  return devices.opens(comDevicePath(n));
}

std::vector<std::string> buildPortList(const SerialDevices& devices, const std::string& excluded1,
                                       const std::string& excluded2) {
  std::vector<std::string> list;
  for (int n = 1; n <= kComPortCount; ++n)
    if (isPortUsable(devices, n, excluded1, excluded2)) list.push_back("COM" + std::to_string(n));

  std::vector<std::string> paths;
  std::set<std::string> seen;
  // "seen" holds bare names, so a terminal already listed as ttyUSB or ttyACM is not added again
  // from /sys/class/tty; by-id entries are added without this check.
  const std::vector<std::string> dev = devices.names("/dev");
  for (const char* prefix : {"ttyUSB", "ttyACM"})
    for (const std::string& n : withPrefix(dev, prefix))
      if (seen.insert(n).second) paths.push_back("/dev/" + n);
  std::vector<std::string> others;
  for (std::string& n : driverBackedTerminals(devices))
    if (seen.insert(n).second) others.push_back(std::move(n));
  // The sort runs after "!" became "/", so nested names sort by their path.
  std::sort(others.begin(), others.end(), naturalLess);
  for (const std::string& n : others) paths.push_back("/dev/" + n);
  std::vector<std::string> byId = devices.names("/dev/serial/by-id");
  std::sort(byId.begin(), byId.end(), naturalLess);
  for (const std::string& n : byId) paths.push_back("/dev/serial/by-id/" + n);

  // Exclusion compares the full path, ignoring the case of Latin letters.
  for (const std::string& p : paths)
    if (!isExcludedPort(p, excluded1, excluded2) && devices.opens(p)) list.push_back(p);
  // The no-port item is appended even when nothing else is listed.
  list.push_back(kNoPortItem);
  return list;
}

bool isStoredPortUsable(const SerialDevices& devices, const std::string& storedPort, const std::string& excluded1,
                        const std::string& excluded2) {
  if (storedPort.empty() || isExcludedPort(storedPort, excluded1, excluded2)) return false;
  int n = 0;
  // parseComName accepts up to COM999, so a stored "COM31" is probed as /dev/ttyS30.
  if (parseComName(storedPort, n)) return devices.opens(comDevicePath(n));
  // Any other stored name must be an absolute path; a relative one is never opened.
  return storedPort.front() == '/' && devices.opens(storedPort);
}

PortBox portBoxFor(const std::vector<std::string>& list, const std::string& storedPort, bool storedUsable) {
  PortBox box;
  for (const std::string& p : list) box.items.push_back(PortItem{p, p});
  // With an empty stored port, selected stays -1.
  if (storedPort.empty()) return box;
  for (size_t i = 0; i < box.items.size(); ++i) {
    if (box.items[i].port == storedPort) {
      box.selected = static_cast<int>(i);
      return box;
    }
  }
  size_t at = box.items.size();
  // The stored port goes before a trailing no-port item. List {COM1, /dev/ttyUSB0, kNoPortItem}
  // with "COM5" stored: at = 2, the items become COM1, /dev/ttyUSB0, COM5, kNoPortItem, and
  // selected is 2.
  if (at > 0 && box.items.back().port == kNoPortItem) --at;
  box.items.insert(box.items.begin() + static_cast<std::ptrdiff_t>(at),
                   PortItem{storedPort, storedUsable ? storedPort : storedPort + kUnavailableMark});
  box.selected = static_cast<int>(at);
  return box;
}

}  // namespace config

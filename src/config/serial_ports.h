#pragma once
// The serial ports that the setting-set dialog offers: "COM1".."COM30" (/dev/ttyS0..29) that open
// now, then the other serial devices by their path, then the "no port" item. Excluded ports of the
// options are left out.
//
// A serial device is any terminal that the kernel backs with a driver: an entry of /sys/class/tty
// with a "device" link (on-board UARTs such as ttyAMA0 or ttyTHS1, rfcomm links, the own drivers of
// multi-port adapters), besides /dev/ttyUSB*, /dev/ttyACM* and /dev/serial/by-id/*.
#include <string>
#include <vector>

namespace config {

inline constexpr const char* kNoPortItem = "設定ﾎﾟｰﾄ無し";
inline constexpr int kComPortCount = 30;

// What the list is built from; tests give a fake machine.
class SerialDevices {
 public:
  virtual ~SerialDevices() = default;
  // The names in a folder ("" entries and "." / ".." left out); empty when it cannot be read.
  virtual std::vector<std::string> names(const std::string& folder) const = 0;
  // True when the device opens now for reading and writing, is a terminal and is held by no one.
  // Must return at once (never wait for the device).
  virtual bool opens(const std::string& path) const = 0;
};

// This machine: /dev, /dev/serial/by-id and /sys/class/tty, probed with a non-blocking open that is closed at once.
class SystemSerialDevices : public SerialDevices {
 public:
  std::vector<std::string> names(const std::string& folder) const override;
  bool opens(const std::string& path) const override;
};

// "/dev/ttyS" + (n - 1).
std::string comDevicePath(int n);

// A port named "COMn" (n >= 1, up to three digits): true, with its n.
bool parseComName(const std::string& port, int& n);

// True when the port name equals one of the excluded names, letters compared in upper case.
bool isExcludedPort(const std::string& port, const std::string& excluded1, const std::string& excluded2);

// Port n ("COM" + n) is not excluded and opens now.
bool isPortUsable(const SerialDevices& devices, int n, const std::string& excluded1,
                  const std::string& excluded2);

// The port names in the dialog's order, "設定ﾎﾟｰﾄ無し" last. An excluded device is not opened.
std::vector<std::string> buildPortList(const SerialDevices& devices, const std::string& excluded1,
                                       const std::string& excluded2);

// One item of a port box: the stored value and the text shown.
struct PortItem {
  std::string port;
  std::string text;
};
struct PortBox {
  std::vector<PortItem> items;
  int selected = -1;  // -1: nothing shown
};

// The box for a stored port: the list as it is; a stored port that is not in it is kept as an item
// before the "no port" item, so that a save without a new choice stores it unchanged. It is shown as
// it is when `storedUsable` (a device path outside the listed kinds that opens now), else marked as
// not available (unplugged, held by another program, excluded). An empty stored port selects nothing.
PortBox portBoxFor(const std::vector<std::string>& list, const std::string& storedPort, bool storedUsable);

// A stored port that the list does not hold is usable when it is not excluded and its device
// ("COMn" = /dev/ttyS(n-1), or an absolute path) opens now.
bool isStoredPortUsable(const SerialDevices& devices, const std::string& storedPort, const std::string& excluded1,
                        const std::string& excluded2);

inline constexpr const char* kUnavailableMark = " (使用不可)";

}  // namespace config

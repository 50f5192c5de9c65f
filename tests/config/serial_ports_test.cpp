/*
 * Tests how serial port choices are listed, checked and shown, using FakeDevices in place of the
 * file system and device opening. FakeDevices answers folder listings from a map, decides which
 * paths open from a set, and records every path it tries to open. The tests check the list order,
 * the exclusions, which paths get opened and how many times, and how a stored port is placed in
 * the selection box. The last test runs SystemSerialDevices against a real temporary folder and a
 * pseudo-terminal.
 */
#include "config/serial_ports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

// A machine given as its folders and the devices that open now; records what was opened.
class FakeDevices : public config::SerialDevices {
 public:
  // Maps a folder path to its entry names; a folder missing from the map lists as empty.
  std::map<std::string, std::vector<std::string>> folders;
  std::set<std::string> opening;
  // Mutable because opens is const; records each probe in order, so tests can count repeats and
  // check that excluded paths were never tried.
  mutable std::vector<std::string> probed;

  std::vector<std::string> names(const std::string& folder) const override {
    auto it = folders.find(folder);
    return it == folders.end() ? std::vector<std::string>{} : it->second;
  }
  bool opens(const std::string& path) const override {
    probed.push_back(path);
    return opening.count(path) > 0;
  }
};

using List = std::vector<std::string>;

// COM1..COM30 correspond to /dev/ttyS0..ttyS29, so ttyS30 is not listed as a COM port, and the
// no-port item always comes last. In the /dev listing, ttyUSB2 sorts before ttyUSB10; ttyUSB
// without a number, tty0, null and ttyS0 are not listed as devices.
TEST(PortList, ComPortsThenDevicesByPathThenNoPort) {
  struct Case {
    const char* what;
    std::map<std::string, std::vector<std::string>> folders;
    std::set<std::string> opening;
    std::string excluded1, excluded2;
    List expected;
  } cases[] = {
      {"nothing opens", {}, {}, "", "", {"設定ﾎﾟｰﾄ無し"}},
      {"COM ports in ascending order, up to COM30",
       {},
       {"/dev/ttyS29", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS30"},
       "",
       "",
       {"COM1", "COM3", "COM30", "設定ﾎﾟｰﾄ無し"}},
      {"USB and ACM devices by their path in natural order, then by-id names",
       {{"/dev", {"ttyUSB10", "tty0", "ttyUSB2", "ttyACM0", "ttyUSB", "null", "ttyS0"}},
        {"/dev/serial/by-id", {"usb-FTDI_B-if00-port0", "usb-FTDI_A-if00-port0"}}},
       {"/dev/ttyS0", "/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyACM0", "/dev/serial/by-id/usb-FTDI_A-if00-port0",
        "/dev/serial/by-id/usb-FTDI_B-if00-port0", "/dev/tty0"},
       "",
       "",
       {"COM1", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0", "/dev/serial/by-id/usb-FTDI_A-if00-port0",
        "/dev/serial/by-id/usb-FTDI_B-if00-port0", "設定ﾎﾟｰﾄ無し"}},
      {"a device that does not open is left out",
       {{"/dev", {"ttyUSB0", "ttyUSB1"}}},
       {"/dev/ttyUSB1"},
       "",
       "",
       {"/dev/ttyUSB1", "設定ﾎﾟｰﾄ無し"}},
      {"excluded ports in any letter case",
       {{"/dev", {"ttyUSB0"}}},
       {"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyUSB0"},
       "com3",
       "/dev/ttyUSB0",
       {"COM1", "COM4", "設定ﾎﾟｰﾄ無し"}},
  };
  for (const Case& c : cases) {
    // Names the failing case in the test output.
    SCOPED_TRACE(c.what);
    FakeDevices d;
    d.folders = c.folders;
    d.opening = c.opening;
    EXPECT_EQ(config::buildPortList(d, c.excluded1, c.excluded2), c.expected);
  }
}

// /sys/class/tty as the kernel shows it: a terminal with a driver behind it has a "device" link.
std::map<std::string, std::vector<std::string>> sysClassTty(const std::vector<std::string>& withDriver,
                                                            const std::vector<std::string>& virtualOnes) {
  // Every name goes under /sys/class/tty; only driver-backed names get a folder containing a
  // device entry.
  std::map<std::string, std::vector<std::string>> f;
  std::vector<std::string>& all = f["/sys/class/tty"];
  for (const std::string& n : withDriver) {
    all.push_back(n);
    f["/sys/class/tty/" + n] = {"dev", "device", "power", "subsystem", "uevent"};
  }
  for (const std::string& n : virtualOnes) {
    all.push_back(n);
    f["/sys/class/tty/" + n] = {"dev", "power", "subsystem", "uevent"};
  }
  return f;
}

// Driver-backed terminals come after USB and ACM, sorted naturally by path with upper case before
// lower case, e.g. ttyAMA2 before ttyAMA10 and ttyXRUSB0 before ttyr00. ttyS30 and higher fall
// outside the COM range and are listed by path. A ! in a sysfs name stands for / in the device
// path.
TEST(PortList, EveryDriverBackedTerminalAfterTheComPorts) {
  struct Case {
    const char* what;
    std::vector<std::string> withDriver, virtualOnes, dev;
    std::set<std::string> opening;
    std::string excluded1;
    List expected;
  } cases[] = {
      {"on-board UARTs, Bluetooth links and adapters' own drivers in natural order, after USB and ACM",
       {"ttyS0", "ttyAMA0", "ttyTHS1", "rfcomm0", "ttyXRUSB0", "ttyMXUSB0", "ttyr00", "ttyAMA10", "ttyAMA2", "ttyUSB0"},
       {},
       {"ttyUSB0"},
       {"/dev/ttyS0", "/dev/ttyAMA0", "/dev/ttyTHS1", "/dev/rfcomm0", "/dev/ttyXRUSB0", "/dev/ttyMXUSB0",
        "/dev/ttyr00", "/dev/ttyAMA10", "/dev/ttyAMA2", "/dev/ttyUSB0"},
       "",
       {"COM1", "/dev/ttyUSB0", "/dev/rfcomm0", "/dev/ttyAMA0", "/dev/ttyAMA2", "/dev/ttyAMA10", "/dev/ttyMXUSB0",
        "/dev/ttyTHS1", "/dev/ttyXRUSB0", "/dev/ttyr00", "設定ﾎﾟｰﾄ無し"}},
      {"a terminal without a driver link stays out, also when it opens",
       {"ttyAMA0"},
       {"tty0", "tty1", "console", "ptmx", "ttyprintk"},
       {},
       {"/dev/tty0", "/dev/tty1", "/dev/console", "/dev/ptmx", "/dev/ttyprintk", "/dev/ttyAMA0"},
       "",
       {"/dev/ttyAMA0", "設定ﾎﾟｰﾄ無し"}},
      {"a driver-backed terminal that does not open stays out",
       {"ttyAMA0", "ttyTHS1"},
       {},
       {},
       {"/dev/ttyTHS1"},
       "",
       {"/dev/ttyTHS1", "設定ﾎﾟｰﾄ無し"}},
      {"ttyS0..29 are the COM ports, later ones go by their path",
       {"ttyS2", "ttyS29", "ttyS30", "ttyS31"},
       {},
       {},
       {"/dev/ttyS2", "/dev/ttyS29", "/dev/ttyS31"},
       "",
       {"COM3", "COM30", "/dev/ttyS31", "設定ﾎﾟｰﾄ無し"}},
      {"an excluded device is left out", {"ttyAMA0", "ttyAMA1"}, {}, {}, {"/dev/ttyAMA0", "/dev/ttyAMA1"},
       "/DEV/TTYAMA0", {"/dev/ttyAMA1", "設定ﾎﾟｰﾄ無し"}},
      {"a device name with a folder, written with \"!\"", {"ttyr!0"}, {}, {}, {"/dev/ttyr/0"}, "",
       {"/dev/ttyr/0", "設定ﾎﾟｰﾄ無し"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDevices d;
    d.folders = sysClassTty(c.withDriver, c.virtualOnes);
    d.folders["/dev"] = c.dev;
    d.opening = c.opening;
    EXPECT_EQ(config::buildPortList(d, c.excluded1, ""), c.expected);
    // Each device is probed once; a terminal without a driver is not probed at all.
    for (const std::string& p : d.probed) {
      EXPECT_EQ(std::count(d.probed.begin(), d.probed.end(), p), 1) << p;
      EXPECT_NE(p, "/dev/tty0");
    }
  }
}

TEST(PortList, AnExcludedPortIsNeverOpened) {
  FakeDevices d;
  d.folders["/dev"] = {"ttyUSB0"};
  d.opening = {"/dev/ttyS1", "/dev/ttyUSB0"};
  // COM2 is /dev/ttyS1.
  config::buildPortList(d, "COM2", "/dev/ttyUSB0");
  for (const std::string& p : d.probed) {
    EXPECT_NE(p, "/dev/ttyS1");
    EXPECT_NE(p, "/dev/ttyUSB0");
  }
  // Of the 30 COM candidates only ttyS1 is skipped, and excluded ttyUSB0 is not probed either,
  // leaving 29 probes.
  EXPECT_EQ(d.probed.size(), 29u);
}

TEST(PortList, IsPortUsable) {
  FakeDevices d;
  d.opening = {"/dev/ttyS4"};
  // Port 5 is probed as /dev/ttyS4; an exclusion in either slot, in any letter case, makes it
  // unusable.
  EXPECT_TRUE(config::isPortUsable(d, 5, "", ""));
  EXPECT_FALSE(config::isPortUsable(d, 5, "COM5", ""));
  EXPECT_FALSE(config::isPortUsable(d, 5, "", "Com5"));
  EXPECT_FALSE(config::isPortUsable(d, 4, "", ""));
  EXPECT_EQ(config::comDevicePath(1), "/dev/ttyS0");
}

TEST(PortBox, StoredPortIsSelectedOrKeptAsNotAvailable) {
  const List list{"COM1", "/dev/ttyUSB0", "設定ﾎﾟｰﾄ無し"};
  struct Case {
    std::string stored;
    List texts;
    int selected;
  } cases[] = {
      {"COM1", {"COM1", "/dev/ttyUSB0", "設定ﾎﾟｰﾄ無し"}, 0},
      {"設定ﾎﾟｰﾄ無し", {"COM1", "/dev/ttyUSB0", "設定ﾎﾟｰﾄ無し"}, 2},
      // Unplugged or held by another program: kept, marked, before the no-port item.
      {"COM7", {"COM1", "/dev/ttyUSB0", "COM7 (使用不可)", "設定ﾎﾟｰﾄ無し"}, 2},
      {"/dev/ttyUSB3", {"COM1", "/dev/ttyUSB0", "/dev/ttyUSB3 (使用不可)", "設定ﾎﾟｰﾄ無し"}, 2},
      {"com1", {"COM1", "/dev/ttyUSB0", "com1 (使用不可)", "設定ﾎﾟｰﾄ無し"}, 2},  // names compare exactly
      {"", {"COM1", "/dev/ttyUSB0", "設定ﾎﾟｰﾄ無し"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // An empty stored port selects nothing (-1); any other name not found exactly in the list is
    // added with a "(使用不可)" suffix just before the last item and selected.
    config::PortBox box = config::portBoxFor(list, c.stored, false);
    List texts;
    for (const config::PortItem& i : box.items) texts.push_back(i.text);
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(box.selected, c.selected);
    if (box.selected >= 0) {
      EXPECT_EQ(box.items[static_cast<size_t>(box.selected)].port, c.stored);
    }
  }
}

TEST(PortBox, AStoredPortThatOpensIsShownAsItIs) {
  const List list{"COM1", "設定ﾎﾟｰﾄ無し"};
  // With the third argument true, a stored port outside the list is added before the last item
  // with its plain name.
  config::PortBox box = config::portBoxFor(list, "/dev/pts/3", true);
  List texts;
  for (const config::PortItem& i : box.items) texts.push_back(i.text);
  EXPECT_EQ(texts, (List{"COM1", "/dev/pts/3", "設定ﾎﾟｰﾄ無し"}));
  EXPECT_EQ(box.selected, 1);
  EXPECT_EQ(box.items[1].port, "/dev/pts/3");
}

TEST(PortBox, StoredPortUsable) {
  FakeDevices d;
  d.opening = {"/dev/pts/3", "/dev/ttyAMA0", "/dev/ttyS40", "/dev/ttyS6"};
  const struct {
    const char* stored;
    const char* excluded;
    bool usable;
  } cases[] = {
      {"/dev/pts/3", "", true},      {"/dev/ttyAMA0", "", true},   {"COM41", "", true},
      {"COM7", "", true},            {"/dev/pts/4", "", false},    {"/dev/pts/3", "/DEV/PTS/3", false},
      {"COM7", "com7", false},       {"pts/3", "", false},         {"com41", "", false},
      {"", "", false},               {"設定ﾎﾟｰﾄ無し", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(config::isStoredPortUsable(d, c.stored, c.excluded, ""), c.usable) << c.stored;
  // An excluded port is not opened.
  EXPECT_EQ(std::count(d.probed.begin(), d.probed.end(), "/dev/ttyS6"), 1);
}

TEST(SystemDevices, ProbesWithoutWaitingAndLeavesHeldPortsOut) {
  config::SystemSerialDevices d;
  // A missing path, and a plain file that is not a terminal, both fail to open.
  EXPECT_FALSE(d.opens("/dev/no-such-serial-device"));
  TempFolder dir;
  writeBytes(dir.file("plain"), "x");
  EXPECT_FALSE(d.opens(dir.file("plain")));  // not a terminal
  const List names = d.names(dir.path());
  EXPECT_EQ(names, List{"plain"});
  // Listing a folder that does not exist gives an empty list rather than failing.
  EXPECT_TRUE(d.names(dir.file("missing")).empty());

  // A pseudo-terminal stands in for a port; a second program's lock makes it unusable.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  // A pseudo-terminal's slave side can be opened only after grantpt and unlockpt succeed.
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(d.opens(slave));
  int holder = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  // LOCK_NB keeps the test from blocking; while this exclusive lock is held, opens reports false,
  // and after close it reports true again.
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_FALSE(d.opens(slave));
  close(holder);
  EXPECT_TRUE(d.opens(slave));
  // A probe returns at once; no device wait is involved.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  close(master);
}

}  // namespace

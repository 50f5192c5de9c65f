// The launcher's logic: layouts, its INI file, the buttons from TesvoV3's sets, the start command.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <climits>
#include <sys/stat.h>

#include "config/command_line.h"
#include "launcher/launcher_layout.h"
#include "launcher/launcher_sets.h"
#include "launcher/launcher_settings.h"
#include "launcher/window_placement.h"
#include "support/fifo_in_place.h"
#include "support/temp_folder.h"
#include "util/cp932.h"

using namespace launcher;

namespace {

// A start restores the stored corner unless the title bar would be off every screen there.
TEST(WindowPlacement, KeepsAReachableTitleBarAndBringsBackALostOne) {
  // A 1920×1080 screen at the origin, and a second case that adds a 1280×1024 screen to its right
  // whose top is at -200.
  const std::vector<ScreenBox> one = {{0, 0, 1920, 1080}};
  const std::vector<ScreenBox> two = {{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}};
  // left and top hold the corner expected after placement, and a null screens pointer means no
  // screen is known.
  struct Case {
    const char* what;
    FrameBox stored;
    const std::vector<ScreenBox>* screens;
    int left, top;
  } cases[] = {
      {"on the screen", {100, 200, 465, 260, 24}, &one, 100, 200},
      {"at the corner", {0, 0, 465, 260, 24}, &one, 0, 0},
      {"a pixel off at the left, the title bar still there", {-1, 0, 465, 260, 24}, &one, -1, 0},
      {"mostly off at the right, enough title bar to grab", {1860, 50, 465, 260, 24}, &one, 1860, 50},
      {"title bar above the screen", {0, -20, 465, 260, 24}, &one, 0, 0},
      {"title bar half above the screen", {300, -10, 465, 260, 24}, &one, 300, 0},
      {"title bar below the screen", {300, 1070, 465, 260, 24}, &one, 300, 820},
      {"off at the left", {-460, 100, 465, 260, 24}, &one, 0, 100},
      {"off at the right", {1900, 100, 465, 260, 24}, &one, 1455, 100},
      {"far away", {-40000, 90000, 465, 260, 24}, &one, 0, 820},
      {"on the second screen", {2000, -150, 465, 260, 24}, &two, 2000, -150},
      {"above the second screen", {2000, -230, 465, 260, 24}, &two, 1455, 0},
      {"no screen known", {-5, -20, 465, 260, 24}, nullptr, -5, -20},
      // The INI file may hold any int.
      {"the largest corner", {INT_MAX, INT_MAX, 465, 260, 24}, &one, 1455, 820},
      {"the smallest corner", {INT_MIN, INT_MIN, 465, 260, 24}, &one, 0, 0},
      {"the largest left, the smallest top", {INT_MAX, INT_MIN, 465, 260, 24}, &one, 1455, 0},
      {"the largest corner, no screen known", {INT_MAX, INT_MAX, 465, 260, 24}, nullptr, INT_MAX, INT_MAX},
  };
  // An empty screen list is passed for the cases with no screen known, and those keep their stored
  // corner, even INT_MAX.
  const std::vector<ScreenBox> none;
  for (const Case& c : cases) {
    const FrameBox placed = placeOnScreens(c.stored, c.screens ? *c.screens : none);
    EXPECT_EQ(placed.left, c.left) << c.what;
    EXPECT_EQ(placed.top, c.top) << c.what;
    // titleBarOnScreen checks each result against the screens on its own, apart from the expected
    // numbers.
    if (c.screens) {
      EXPECT_TRUE(titleBarOnScreen(placed, *c.screens)) << c.what;
    }
  }
}

// Horizontal buttons are 75×75, in two rows of five, with buttons 11 and 12 in a column at left
// 380. Vertical buttons are 125×50, in two columns of five, with 11 and 12 in a row at top 255.
TEST(ButtonLayouts, MatchTheDesignedTable) {
  struct Row { int left, top; };
  const Row horizontal[12] = {{0, 0},   {75, 0},   {150, 0},  {225, 0},  {300, 0}, {0, 75},
                              {75, 75}, {150, 75}, {225, 75}, {300, 75}, {380, 0}, {380, 75}};
  const Row vertical[12] = {{0, 0},    {0, 50},    {0, 100},   {0, 150},  {0, 200},  {125, 0},
                            {125, 50}, {125, 100}, {125, 150}, {125, 200}, {0, 255}, {125, 255}};
  ButtonLayout h = buttonLayout(false), v = buttonLayout(true);
  EXPECT_EQ(h.windowWidth, 463);
  EXPECT_EQ(h.windowHeight, 204);
  EXPECT_EQ(v.windowWidth, 258);
  EXPECT_EQ(v.windowHeight, 359);
  for (int i = 0; i < 12; ++i) {
    // i + 1 labels each failure with the button's number, 1 to 12.
    EXPECT_EQ(h.buttons[i].left, horizontal[i].left) << i + 1;
    EXPECT_EQ(h.buttons[i].top, horizontal[i].top) << i + 1;
    EXPECT_EQ(h.buttons[i].width, 75);
    EXPECT_EQ(h.buttons[i].height, 75);
    EXPECT_EQ(v.buttons[i].left, vertical[i].left) << i + 1;
    EXPECT_EQ(v.buttons[i].top, vertical[i].top) << i + 1;
    EXPECT_EQ(v.buttons[i].width, 125);
    EXPECT_EQ(v.buttons[i].height, 50);
  }
  // Content spans to the far edge of the last button: 380 + 75 = 455 and 75 + 75 = 150 across and
  // down, or 125 + 125 = 250 and 255 + 50 = 305 when vertical. Both windows add 8 to the width and
  // 54 to the height.
  EXPECT_EQ(h.contentWidth(), 455);
  EXPECT_EQ(h.contentHeight(), 150);
  EXPECT_EQ(v.contentWidth(), 250);
  EXPECT_EQ(v.contentHeight(), 305);
}

// With no file the settings are 0, 0, an empty path and false, and reading does not create the
// file.
TEST(LauncherSettingsFile, DefaultsWithoutAFileAndTheKeysAfterAWrite) {
  TempFolder dir;
  std::string ini = dir.file("TesMenu.INI");
  LauncherSettings none = readLauncherSettings(ini);
  EXPECT_EQ(none.Left, 0);
  EXPECT_EQ(none.Top, 0);
  EXPECT_EQ(none.Path, "");
  EXPECT_FALSE(none.Disp);
  EXPECT_FALSE(fileExists(ini));

  ASSERT_TRUE(writeLauncherSettings(ini, {12, 34, "/opt/tesvo v3", true}));
  // The keys are written under [Main] in the order Top, Left, Path, Disp, with CRLF line ends.
  // Disp is written as 1, and the path is written without quotes even though it holds a space.
  EXPECT_EQ(readBytes(ini), "[Main]\r\nTop=34\r\nLeft=12\r\nPath=/opt/tesvo v3\r\nDisp=1\r\n");
  LauncherSettings back = readLauncherSettings(ini);
  EXPECT_EQ(back.Left, 12);
  EXPECT_EQ(back.Top, 34);
  EXPECT_EQ(back.Path, "/opt/tesvo v3");
  EXPECT_TRUE(back.Disp);
}

// A FIFO in place of TesMenu.INI reads as a missing file and is neither waited on nor replaced.
TEST(LauncherSettingsFile, AFifoInPlaceReadsAsMissingAndIsNotWritten) {
  TempFolder dir;
  const std::string ini = dir.file("TesMenu.INI");
  ASSERT_TRUE(makeFifo(ini));
  // Values that differ from the defaults, so the checks below prove that the read replaced them.
  LauncherSettings read{1, 2, "x", true};
  EXPECT_TRUE(returnsWithoutAWriter(ini, [&] { read = readLauncherSettings(ini); }));
  EXPECT_EQ(read.Left, 0);
  EXPECT_EQ(read.Top, 0);
  EXPECT_EQ(read.Path, "");
  EXPECT_FALSE(read.Disp);
  bool written = true;
  std::string error;
  EXPECT_TRUE(returnsWithoutAWriter(ini, [&] { written = writeLauncherSettings(ini, {12, 34, "/opt", true}, &error); }));
  EXPECT_FALSE(written);
  // The error names the file and gives the reason "Not a regular file".
  EXPECT_NE(error.find(ini), std::string::npos) << error;
  EXPECT_NE(error.find("Not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(isFifo(ini));
}

// "Top =77" is read as Top, and the write replaces that line rather than adding a second Top.
TEST(LauncherSettingsFile, AKeyWithATrailingBlankIsTheSameKey) {
  TempFolder dir;
  std::string ini = dir.file("TesMenu.INI");
  writeBytes(ini, "[Main]\r\nTop =77\r\nLeft=5\r\n");
  EXPECT_EQ(readLauncherSettings(ini).Top, 77);
  ASSERT_TRUE(writeLauncherSettings(ini, {5, 80, "", false}));
  EXPECT_EQ(readLauncherSettings(ini).Top, 80);
  EXPECT_EQ(readBytes(ini).find("Top=77"), std::string::npos);
}

TEST(LauncherSettingsFile, AFolderThatCp932CannotHoldReadsBackExactly) {
  TempFolder dir;
  std::string ini = dir.file("TesMenu.INI");
  // The path holds characters that CP932 cannot hold.
  ASSERT_TRUE(writeLauncherSettings(ini, {0, 0, "/opt/加工〜TesvoV3", false}));
  // Only that value is stored as a UTF-8 byte order mark followed by UTF-8, and the reader strips
  // the mark.
  EXPECT_EQ(readBytes(ini), "[Main]\r\nTop=0\r\nLeft=0\r\nPath=\xEF\xBB\xBF/opt/加工〜TesvoV3\r\nDisp=0\r\n");
  EXPECT_EQ(readLauncherSettings(ini).Path, "/opt/加工〜TesvoV3");
}

// Each test starts with TESVOV3_HOME unset, and teardown puts back the value the test found, or
// leaves it unset.
class SetsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* h = getenv("TESVOV3_HOME")) saved_ = h;
    unsetenv("TESVOV3_HOME");
  }
  void TearDown() override {
    if (saved_) setenv("TESVOV3_HOME", saved_->c_str(), 1);
    else unsetenv("TESVOV3_HOME");
  }
  // Writes twelve [SettingN] sections in CP932. The first `named` sections are named 機械N, and the
  // rest have an empty Name.
  static void settingIni(const std::string& folder, int named) {
    std::string text;
    for (int n = 1; n <= 12; ++n)
      text += "[Setting" + std::to_string(n) + "]\r\nName=" + (n <= named ? "機械" + std::to_string(n) : "") + "\r\n";
    writeBytes(folder + "/Setting.ini", cp932::toCp932(text));
  }
  std::optional<std::string> saved_;
};

// An empty folder path, and a folder with Setting.ini but no TesvoV3 file, both give blank,
// disabled buttons.
TEST_F(SetsFolder, NoFolderOrNoProgramLeavesEveryButtonBlankAndDisabled) {
  TempFolder dir;
  settingIni(dir.path(), 12);
  for (const std::string& folder : {std::string(), dir.path()}) {
    for (const ButtonState& b : buttonStates(folder)) {
      EXPECT_FALSE(b.enabled);
      EXPECT_EQ(b.caption, "");
    }
  }
  EXPECT_FALSE(holdsProgram(dir.path()));
}

// A folder path with a trailing slash is accepted. Sets 11 and 12 have no name, so they stay
// disabled and get the fallback captions 設定11 and 設定12.
TEST_F(SetsFolder, TenNamedSetsAndTwoWithoutNames) {
  TempFolder dir;
  writeBytes(dir.file("TesvoV3"), "");
  settingIni(dir.path(), 10);
  auto states = buttonStates(dir.path() + "/");
  for (int n = 1; n <= 10; ++n) {
    EXPECT_TRUE(states[n - 1].enabled);
    EXPECT_EQ(states[n - 1].caption, "機械" + std::to_string(n));
  }
  EXPECT_FALSE(states[10].enabled);
  EXPECT_EQ(states[10].caption, "設定11");
  EXPECT_FALSE(states[11].enabled);
  EXPECT_EQ(states[11].caption, "設定12");
}

// The program folder names one set and TESVOV3_HOME names three, and button 3 enabled as 機械3 shows
// the names were read from TESVOV3_HOME.
TEST_F(SetsFolder, TheSetsComeFromTesvoV3sOwnFolderRule) {
  TempFolder program, home;
  writeBytes(program.file("TesvoV3"), "");
  settingIni(program.path(), 1);
  settingIni(home.path(), 3);
  setenv("TESVOV3_HOME", home.path().c_str(), 1);
  auto states = buttonStates(program.path());
  EXPECT_TRUE(states[2].enabled);
  EXPECT_EQ(states[2].caption, "機械3");
}

// 120 kanji take 240 bytes in CP932. Cutting at 199 would split one, so the name keeps 99 of them,
// 198 bytes. With a leading "A", 1 + 99 × 2 = 199 bytes fit exactly.
TEST(SetNames, AreCutAt199BytesWithoutSplittingACharacter) {
  EXPECT_EQ(limitName(std::string(199, 'A')), std::string(199, 'A'));
  EXPECT_EQ(limitName(std::string(250, 'A')), std::string(199, 'A'));
  std::string kanji;
  for (int i = 0; i < 120; ++i) kanji += "機";
  std::string cut = limitName(kanji);
  EXPECT_EQ(cp932::toCp932(cut).size(), 198u);
  EXPECT_EQ(limitName("A" + kanji).size(), cp932::toUtf8(cp932::toCp932("A" + kanji).substr(0, 199)).size());
  // A name that CP932 cannot hold is cut in the bytes it is stored as (the mark and UTF-8).
  std::string dashes;
  for (int i = 0; i < 100; ++i) dashes += "〜";
  // The 3-byte mark leaves 196 bytes, and at 3 bytes for each 〜 that is 65 of them.
  EXPECT_EQ(limitName(dashes), dashes.substr(0, 65 * 3));
}

// The folder's space and quote pass into the program path unquoted, and the only argument is
// "/n=N". Read back through CommandLineReader, with no argument counted as a file, it gives no
// steps and the set number N.
TEST(LaunchCommands, OneArgumentPerSetThatTesvoV3ReadsAsThatSet) {
  for (int n = 1; n <= 12; ++n) {
    auto c = launchCommand("/opt/a b\"c", n);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->program, "/opt/a b\"c/TesvoV3");
    ASSERT_EQ(c->arguments.size(), 1u);
    EXPECT_EQ(c->arguments[0], "/n=" + std::to_string(n));
    config::CommandLineContext context;
    context.isRegularFile = [](const std::string&) { return false; };
    config::CommandLineReader reader(c->arguments, context);
    while (reader.next()) ADD_FAILURE() << "no step expected for " << c->arguments[0];
    EXPECT_EQ(reader.result().SetNo, n);
  }
  // Set numbers outside 1 to 12 give no command.
  EXPECT_FALSE(launchCommand("/opt", 0));
  EXPECT_FALSE(launchCommand("/opt", 13));
}

// Checks the messages for a missing file, a folder in place of a file and a file without execute
// permission. An empty string means nothing stops the start.
TEST(LaunchCommands, ReasonsWhyAProgramCannotStart) {
  TempFolder dir;
  EXPECT_EQ(startRefusal(dir.file("TesvoV3")), "ﾌｧｲﾙが見つかりません｡");
  EXPECT_EQ(startRefusal(dir.path()), "ﾌｧｲﾙではありません｡");
  writeBytes(dir.file("TesvoV3"), "#!/bin/sh\n");
  chmod(dir.file("TesvoV3").c_str(), 0644);
  EXPECT_EQ(startRefusal(dir.file("TesvoV3")), "実行する権限がありません｡");
  chmod(dir.file("TesvoV3").c_str(), 0755);
  EXPECT_EQ(startRefusal(dir.file("TesvoV3")), "");
}

}  // namespace

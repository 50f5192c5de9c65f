/*
 * Tests how communication setting sets are read from and written to Setting.ini, how the window is
 * placed for a set from the set itself or from [Main] in TesvoV3.INI, and how colours and font
 * sizes are converted. readCommSetting returns one set alone, while loadCommSetting fills the
 * globals: the names of all twelve sets and the whole current set. A write may take the set its
 * dialog showed, and then only keys changed from it go to the file. The fixture resets the globals
 * before each test because loading changes them.
 */
#include "config/comm_setting.h"

#include <climits>

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "support/temp_folder.h"

namespace {

class CommSettingTest : public ::testing::Test {
 protected:
  // CommSettings and CurrentSetNo are globals shared by every test, so each test starts from a
  // default table and set 1.
  void SetUp() override {
    CommSettings = {};
    CurrentSetNo = 1;
  }
  // Declared before the paths so the folder exists when they are initialized, since members are
  // built in declaration order.
  TempFolder dir;
  std::string settingPath = dir.file("Setting.ini");
  std::string mainPath = dir.file("TesvoV3.INI");
};

// A missing file gives exactly the defaults for that set number, including a name built from the
// number, and nothing is written.
TEST_F(CommSettingTest, WithoutTheFileEveryMemberIsDefaultAndNoFileIsCreated) {
  TCommSetting s = config::readCommSetting(settingPath, 3);
  EXPECT_FALSE(fileExists(settingPath));
  EXPECT_EQ(s, config::defaultCommSetting(3));
  // The defaults as the file's table gives them.
  EXPECT_EQ(s.ReadSpeed, 2);
  EXPECT_EQ(s.ReadStopBits, 1);
  EXPECT_EQ(s.ReadPort, "COM1");
  EXPECT_EQ(s.ReadBuffer, 3);
  EXPECT_EQ(s.ReadPercent, 3);
  EXPECT_EQ(s.SendSpeed, 2);
  EXPECT_EQ(s.SendStopBits, 1);
  EXPECT_EQ(s.SendPort, "COM1");
  EXPECT_EQ(s.SendBuffer, 0);
  EXPECT_EQ(s.SendSkipText, "");
  EXPECT_EQ(s.Name, "設定3");
  EXPECT_EQ(s.MailNotify, "N");
  EXPECT_FALSE(s.OwnFont);
  EXPECT_EQ(s.FontName, "ＭＳ ゴシック");
  EXPECT_EQ(s.FontSize, 12);
  // 65280 is 0x00FF00: zero red and blue with full green in the COLORREF layout.
  EXPECT_EQ(s.FontColor, 65280);
  EXPECT_EQ(s.ScreenColor, 0);
  EXPECT_FALSE(s.OwnPosition);
  EXPECT_EQ(s.PosTop, 0);
  EXPECT_EQ(s.PosLeft, 0);
  EXPECT_EQ(s.PosHeight, 626);
  EXPECT_EQ(s.PosWidth, 470);
}

// Names go to the menu captions and to CommSettings[1] to [12], one index above the caption's, and
// the last two sets have fixed names instead of numbered ones.
TEST_F(CommSettingTest, LoadWithoutTheFileGivesDefaultNamesAndLook) {
  config::LoadedSet l = config::loadCommSetting(settingPath, 1);
  EXPECT_FALSE(fileExists(settingPath));
  const char* names[] = {"設定1", "設定2", "設定3", "設定4",  "設定5",        "設定6",
                         "設定7", "設定8", "設定9", "設定10", "OSP専用_NO.1", "OSP専用_NO.2"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(l.MenuCaptions[static_cast<size_t>(i)], names[i]);
    EXPECT_EQ(CommSettings[static_cast<size_t>(i + 1)].Name, names[i]);
  }
  // The set menu caption puts the current set's name in parentheses.
  EXPECT_EQ(l.SetMenuCaption, "通信設定切換(設定1)");
  EXPECT_EQ(l.Look.FontName, "ＭＳ ゴシック");
  EXPECT_EQ(l.Look.FontSize, 12);
  EXPECT_EQ(l.Look.FontColor, 65280);
  EXPECT_EQ(l.Look.ScreenColor, 0);
  config::Rgb fg = config::colorRefToRgb(l.Look.FontColor);
  EXPECT_EQ(fg.r, 0);
  EXPECT_EQ(fg.g, 255);
  EXPECT_EQ(fg.b, 0);
}

// validSetNo sends any number outside 1 to 12 to set 1, and loading, reading and
// currentCommSetting all follow it.
TEST_F(CommSettingTest, SetNumbersOutsideOneToTwelveSelectSetOne) {
  writeBytes(settingPath, "[Setting1]\nName=first\n[Read1]\nSpeed=5\n");
  for (int n : {0, 13, -1, 100}) {
    EXPECT_EQ(config::validSetNo(n), 1);
    config::LoadedSet l = config::loadCommSetting(settingPath, n);
    EXPECT_EQ(l.SetNo, 1);
    EXPECT_EQ(l.SetMenuCaption, "通信設定切換(first)");
    EXPECT_EQ(CommSettings[1].ReadSpeed, 5);
    EXPECT_EQ(config::readCommSetting(settingPath, n).Name, "first");
  }
  for (int n : {1, 7, 12}) EXPECT_EQ(config::validSetNo(n), n);
  CurrentSetNo = 40;
  EXPECT_EQ(&config::currentCommSetting(), &CommSettings[1]);
}

// An empty stored name stays empty instead of taking the default.
TEST_F(CommSettingTest, EmptyStoredNameShowsAnEmptyCaption) {
  writeBytes(settingPath, "[Setting2]\r\nName=\r\n");
  config::LoadedSet l = config::loadCommSetting(settingPath, 2);
  EXPECT_EQ(l.MenuCaptions[1], "");
  EXPECT_EQ(l.SetMenuCaption, "通信設定切換()");
}

// Only the current set is read in full; the other sets get their names only, so set 4 keeps its
// default name and the default speed despite its [Read4] section.
TEST_F(CommSettingTest, LoadFillsOnlyTheCurrentSetBesideTheNames) {
  writeBytes(settingPath, "[Read4]\nSpeed=5\n[Read5]\nSpeed=1\n[Setting5]\nName=five\nFont Size=20\n");
  config::loadCommSetting(settingPath, 5);
  EXPECT_EQ(CommSettings[5].ReadSpeed, 1);
  EXPECT_EQ(CommSettings[5].FontSize, 20);
  EXPECT_EQ(CommSettings[4].Name, "設定4");
  EXPECT_EQ(CommSettings[4].ReadSpeed, TCommSetting{}.ReadSpeed);  // not loaded
}

// A value that is not an integer, or is empty, gives the key's default; a boolean is true only for
// a non-zero number, so "Y" is false and "2" true.
TEST_F(CommSettingTest, BadNumbersGiveDefaultsAndBooleansNeedANonZeroNumber) {
  writeBytes(settingPath,
             "[Read1]\nSpeed=fast\nBuff=\n[Send1]\nInvTime=15ms\n"
             "[Setting1]\nFont Chg=Y\nPos Chg=2\nFont Size=x\n");
  TCommSetting s = config::readCommSetting(settingPath, 1);
  EXPECT_EQ(s.ReadSpeed, 2);
  EXPECT_EQ(s.ReadBuffer, 3);
  EXPECT_EQ(s.SendWaitMs, 0);   // "15ms" is no integer: the default
  EXPECT_FALSE(s.OwnFont);
  EXPECT_TRUE(s.OwnPosition);
  EXPECT_EQ(s.FontSize, 12);
}

// Of the codes tried, only 3 is kept for sending; 9, -1, 4 and "x" read as 0, both from
// readCommSetting and after loading.
TEST_F(CommSettingTest, ASendCodeOutsideItsListReadsAsIso) {
  // The receive code is left as stored: its readers cope with any number.
  for (const char* code : {"9", "-1", "4", "x", "3"}) {
    writeBytes(settingPath, std::string("[Send1]\r\nCode=") + code + "\r\n[Read1]\r\nCode=" + code + "\r\n");
    const int expected = std::string(code) == "3" ? 3 : 0;
    EXPECT_EQ(config::readCommSetting(settingPath, 1).SendCode, expected) << code;
    config::loadCommSetting(settingPath, 1);
    EXPECT_EQ(CommSettings[1].SendCode, expected) << code;
    EXPECT_EQ(CommSettings[1].ReadCode, config::parseProfileInt(code, 0)) << code;
  }
}

// Members are set away from their defaults, so a write that drops or mixes up a key fails the
// round trip.
TCommSetting changedSet() {
  TCommSetting s;
  s.ReadSpeed = 6, s.ReadCode = 4, s.ReadStopBits = 0, s.ReadPort = "設定ﾎﾟｰﾄ無し", s.ReadPrefixChange = 2;
  s.ReadSpaces = 3, s.ReadStartSignal = 1, s.ReadPunchSignal = 1, s.ReadBuffer = 6, s.ReadLineEnd = 2;
  s.ReadFlowControl = 1, s.ReadPercent = 0, s.ReadParity = 2, s.ReadDataBits = 1;
  s.SendSpeed = 5, s.SendCode = 3, s.SendStopBits = 0, s.SendPort = "/dev/ttyUSB0", s.SendStartSignal = 1;
  s.SendStartChar = 7, s.SendEndChar = 4, s.SendFeed = 3, s.SendBuffer = 19, s.SendWaitMs = 250;
  s.SendFlowControl = 1, s.SendCheckCount = 29, s.SendLineEnd = 3, s.SendDnc = 1, s.SendSkipText = "(MSG)";
  s.SendNoFDecimal = "Y", s.SendNoSeqNumber = "Y", s.SendParity = 1, s.SendDataBits = 1;
  s.Name = "旋盤 A", s.MailNotify = "Y", s.MailAddress = "nc@example.com", s.MailSubject = "完了";
  s.Folder = "/home/u/NC", s.OwnFont = true, s.FontName = "Noto Sans Mono CJK JP", s.FontSize = 14;
  s.FontColor = 0xFFFFFF, s.ScreenColor = 0x800000, s.OwnPosition = true;
  s.PosTop = 5, s.PosLeft = 6, s.PosHeight = 700, s.PosWidth = 900;
  return s;
}

// Set 9 is written with its font group and reads back equal; readSetNames is zero-based, so set 9
// is index 8.
TEST_F(CommSettingTest, WrittenSetReadsBack) {
  TCommSetting s = changedSet();
  ASSERT_TRUE(config::writeCommSetting(settingPath, 9, s, true));
  EXPECT_EQ(config::readCommSetting(settingPath, 9), s);
  EXPECT_EQ(config::readSetNames(settingPath)[8], "旋盤 A");
}

// A fresh file gets the Setting, Read and Send sections in this order with CRLF ends and the name
// in code page 932; without the font box no font or position key is written.
TEST_F(CommSettingTest, WriteOrderInAFreshFile) {
  ASSERT_TRUE(config::writeCommSetting(settingPath, 2, config::defaultCommSetting(2), false));
  EXPECT_EQ(readBytes(settingPath),
            "[Setting2]\r\nName=\x90\xdd\x92\xe8" "2\r\nMail_Flg=N\r\nMail_Address=\r\nMail_Subject=\r\nDirPath_Sub=\r\n"
            "[Read2]\r\nSpeed=2\r\nCode=0\r\nSTbit=1\r\nPort=COM1\r\nChange=0\r\nWord=0\r\nSignal=0\r\n"
            "RSignal=0\r\nBuff=3\r\nEndCode=0\r\nControl=0\r\nS&E_Char=3\r\nParity=0\r\nDataLength=0\r\n"
            "[Send2]\r\nSpeed=2\r\nCode=0\r\nSTbit=1\r\nPort=COM1\r\nSignal=0\r\nStartChar=0\r\nEndChar=0\r\n"
            "Feed=0\r\nBuff=0\r\nInvTime=0\r\nControl=0\r\nChk Count=0\r\nCRLF_Type=0\r\nDNC_Send=0\r\n"
            "SendMsg=\r\nF_non=\r\nN_non=\r\nParity=0\r\nDataLength=0\r\n");
}

// Without the font box the font and position keys stay as stored even though the edited set
// changed them, while other keys such as the name are written.
TEST_F(CommSettingTest, WithoutTheFontBoxNeitherGroupIsWritten) {
  TCommSetting stored = changedSet();
  ASSERT_TRUE(config::writeCommSetting(settingPath, 1, stored, true));
  TCommSetting edited = stored;
  edited.OwnPosition = false;
  edited.FontSize = 30;
  edited.PosTop = 99;
  edited.Name = "new";
  ASSERT_TRUE(config::writeCommSetting(settingPath, 1, edited, false));
  TCommSetting r = config::readCommSetting(settingPath, 1);
  EXPECT_EQ(r.Name, "new");
  EXPECT_TRUE(r.OwnFont);
  EXPECT_TRUE(r.OwnPosition);
  EXPECT_EQ(r.FontSize, 14);
  EXPECT_EQ(r.PosTop, 5);
}

// With the box, Font Chg is written as 1 whatever OwnFont holds, while Pos Chg follows
// OwnPosition.
TEST_F(CommSettingTest, FontGroupStoresFontChgOneAndPosChgAsTheBoxStands) {
  TCommSetting s = changedSet();
  s.OwnFont = false;  // the dialog's flag as loaded; ticking the box writes 1
  s.OwnPosition = false;
  ASSERT_TRUE(config::writeCommSetting(settingPath, 3, s, true));
  config::IniFile ini(settingPath);
  EXPECT_EQ(ini.readString("Setting3", "Font Chg", ""), "1");
  EXPECT_EQ(ini.readString("Setting3", "Pos Chg", ""), "0");
  EXPECT_EQ(ini.readInteger("Setting3", "Pos Height", 0), 700);
}

// Two instances on set 3 of one file, each saving what its dialog showed.
TEST_F(CommSettingTest, ASaveWritesOnlyTheKeysChangedFromWhatTheDialogShowed) {
  // Each writer's shown set is updated to what it saved, so two dialogs on one set overwrite only
  // the keys each of them changed.
  writeBytes(settingPath, "; shop\r\n[Send3]\r\nSpeed=5\r\nOdd=1\r\n");
  TCommSetting shownA = config::readCommSetting(settingPath, 3), shownB = shownA;
  TCommSetting a = shownA;
  a.SendSpeed = 3;
  ASSERT_TRUE(config::writeCommSetting(settingPath, 3, a, false, &shownA));
  EXPECT_EQ(shownA.SendSpeed, 3);
  TCommSetting b = shownB;
  b.Name = "B";
  ASSERT_TRUE(config::writeCommSetting(settingPath, 3, b, false, &shownB));
  TCommSetting r = config::readCommSetting(settingPath, 3);
  EXPECT_EQ(r.SendSpeed, 3);
  EXPECT_EQ(r.Name, "B");
  // Other lines stay; keys the file lacked are filled in.
  EXPECT_EQ(readBytes(settingPath).rfind("; shop\r\n[Send3]\r\nSpeed=3\r\nOdd=1\r\nCode=0\r\n", 0), 0u);

  // A key both changed holds the one saved last; a second save of B writes only what changed since.
  b.SendSpeed = 1;
  ASSERT_TRUE(config::writeCommSetting(settingPath, 3, b, false, &shownB));
  a.Name = "A";
  ASSERT_TRUE(config::writeCommSetting(settingPath, 3, a, false, &shownA));
  r = config::readCommSetting(settingPath, 3);
  EXPECT_EQ(r.SendSpeed, 1);
  EXPECT_EQ(r.Name, "A");

  // The font box writes the font keys that differ and always the window's place.
  TCommSetting c = config::readCommSetting(settingPath, 3), shownC = c;
  ASSERT_TRUE(config::writeIniString(settingPath, "Setting3", "Font Name", "Other"));
  ASSERT_TRUE(config::writeIniString(settingPath, "Setting3", "Pos Chg", "1"));
  c.OwnFont = true;
  c.FontSize = 20;
  c.PosTop = 77;
  // Font Chg and Font Size differ from shownC and are written; Pos Top and Pos Left are written
  // though Left is unchanged; Font Name and Pos Chg keep the outside values.
  ASSERT_TRUE(config::writeCommSetting(settingPath, 3, c, true, &shownC));
  const config::IniFile ini(settingPath);
  const std::pair<const char*, const char*> stored[] = {{"Font Chg", "1"}, {"Font Size", "20"}, {"Pos Top", "77"},
                                                        {"Pos Left", "0"}, {"Font Name", "Other"}, {"Pos Chg", "1"}};
  for (const auto& [key, value] : stored) EXPECT_EQ(ini.readString("Setting3", key, ""), value) << key;
}

// Only Top and Left move, and only to the area's edge: 500 plus 600 is 1100, past 1040, so Top
// becomes 0, while 440 plus 600 is exactly 1040 and stays. A window larger than the area keeps its
// size and goes to the corner.
TEST(WorkAreaRule, KeepsTopAndLeftInsideWithoutResizing) {
  const WorkArea w{0, 0, 1920, 1040};
  struct Case {
    TWindowBounds in;  // Top, Left, Height, Width
    TWindowBounds out;
  } cases[] = {
      {{100, 200, 600, 800}, {100, 200, 600, 800}},
      {{500, 200, 600, 800}, {0, 200, 600, 800}},     // bottom below the work area
      {{440, 200, 600, 800}, {440, 200, 600, 800}},   // exactly fits
      {{-5, 200, 600, 800}, {0, 200, 600, 800}},
      {{10, 1200, 600, 800}, {10, 0, 600, 800}},      // right edge beyond
      {{10, -1, 600, 800}, {10, 0, 600, 800}},
      {{0, 0, 2000, 3000}, {0, 0, 2000, 3000}},       // taller and wider than the area
      {{30, 40, 2000, 3000}, {0, 0, 2000, 3000}},
      {{INT_MAX, INT_MIN, INT_MIN, INT_MAX}, {INT_MAX, 0, INT_MIN, INT_MAX}},  // no overflow
  };
  for (const Case& c : cases) {
    TWindowBounds r = config::keepInWorkArea(c.in, w);
    EXPECT_EQ(r.Top, c.out.Top);
    EXPECT_EQ(r.Left, c.out.Left);
    EXPECT_EQ(r.Height, c.out.Height);
    EXPECT_EQ(r.Width, c.out.Width);
  }
  // With the area starting at left 50 and top 30, a window at 10, 10 is moved to those edges.
  TWindowBounds offset = config::keepInWorkArea({10, 10, 100, 100}, WorkArea{50, 30, 1000, 800});
  EXPECT_EQ(offset.Top, 30);
  EXPECT_EQ(offset.Left, 50);
}

// A set with its own position uses its Pos values. A shared set takes [Main] from the main file
// when present, and otherwise the saved bounds moved 20 right and down: 100 and 200 become 120 and
// 220 at the same size. No file is created.
TEST_F(CommSettingTest, WindowPlaceFromTheSetOrFromMain) {
  const TWindowBounds saved{100, 200, 300, 400};
  TCommSetting own;
  own.OwnPosition = true;
  own.PosTop = 1, own.PosLeft = 2, own.PosHeight = 3, own.PosWidth = 4;
  TWindowBounds b = config::windowBoundsForSet(own, mainPath, saved);
  EXPECT_EQ(b.Top, 1);
  EXPECT_EQ(b.Left, 2);
  EXPECT_EQ(b.Height, 3);
  EXPECT_EQ(b.Width, 4);

  TCommSetting shared;  // no [Main] keys: 20 right and down at the saved size
  b = config::windowBoundsForSet(shared, mainPath, saved);
  EXPECT_EQ(b.Top, 120);
  EXPECT_EQ(b.Left, 220);
  EXPECT_EQ(b.Height, 300);
  EXPECT_EQ(b.Width, 400);
  EXPECT_FALSE(fileExists(mainPath));

  writeBytes(mainPath, "[Main]\nLeft=11\nTop=12\nWidth=13\nHeight=14\n");
  b = config::windowBoundsForSet(shared, mainPath, saved);
  EXPECT_EQ(b.Top, 12);
  EXPECT_EQ(b.Left, 11);
  EXPECT_EQ(b.Height, 14);
  EXPECT_EQ(b.Width, 13);

  // First show: saved bounds are all zero.
  unlink(mainPath.c_str());
  // From all-zero bounds the offset gives 20, 20 with size 0, which fits the area and is left as
  // it is.
  b = config::placeWindowForSet(shared, mainPath, TWindowBounds{}, WorkArea{0, 0, 1920, 1040});
  EXPECT_EQ(b.Top, 20);
  EXPECT_EQ(b.Left, 20);
  EXPECT_EQ(b.Height, 0);
  EXPECT_EQ(b.Width, 0);
}

// A shared set writes [Main] as Top, Left, Width, Height and leaves Setting.ini alone; a set with
// its own position writes only its Pos keys and leaves [Main] as it was.
TEST_F(CommSettingTest, SwitchingStoresTheBoundsWhereTheLeftSetKeepsThem) {
  const TWindowBounds window{50, 60, 500, 700};
  TCommSetting shared;
  ASSERT_TRUE(config::storeBoundsForSet(settingPath, mainPath, 1, shared, window));
  EXPECT_EQ(readBytes(mainPath), "[Main]\r\nTop=50\r\nLeft=60\r\nWidth=700\r\nHeight=500\r\n");
  EXPECT_FALSE(fileExists(settingPath));

  TCommSetting own;
  own.OwnPosition = true;
  ASSERT_TRUE(config::storeBoundsForSet(settingPath, mainPath, 2, own, TWindowBounds{1, 2, 3, 4}));
  EXPECT_EQ(readBytes(settingPath), "[Setting2]\r\nPos Top=1\r\nPos Left=2\r\nPos Height=3\r\nPos Width=4\r\n");
  EXPECT_EQ(readBytes(mainPath), "[Main]\r\nTop=50\r\nLeft=60\r\nWidth=700\r\nHeight=500\r\n");

  // Switching back to the shared set restores the [Main] bounds that were written.
  TWindowBounds back = config::windowBoundsForSet(shared, mainPath, TWindowBounds{1, 2, 3, 4});
  EXPECT_EQ(back.Top, 50);
  EXPECT_EQ(back.Left, 60);
  EXPECT_EQ(back.Height, 500);
  EXPECT_EQ(back.Width, 700);
}

// A COLORREF keeps red in the low byte, then green, then blue: 0x00123456 gives red 0x56, green
// 0x34 and blue 0x12, and the reverse gives the same value back.
TEST(Colours, ColorRefParts) {
  config::Rgb c = config::colorRefToRgb(0x00123456);
  EXPECT_EQ(c.r, 0x56);
  EXPECT_EQ(c.g, 0x34);
  EXPECT_EQ(c.b, 0x12);
  EXPECT_EQ(config::rgbToColorRef(0x56, 0x34, 0x12), 0x00123456);
}

}  // namespace

// A stored font size may be any int; the font gets 12 points for one that is not positive and at
// most the largest size whose heights stay ints.
TEST(FontPointSize, OrdinarySizesStayAndExtremeOnesAreClamped) {
  // 1638 is the largest size kept, so 1639 and INT_MAX give 1638, while 0, -1 and INT_MIN give 12.
  const std::pair<int, int> cases[] = {{12, 12},   {1, 1},           {20, 20},          {1638, 1638},
                                       {1639, 1638}, {INT_MAX, 1638}, {0, 12}, {-1, 12}, {INT_MIN, 12}};
  for (const auto& [stored, points] : cases) EXPECT_EQ(config::fontPointSize(stored), points) << stored;
}

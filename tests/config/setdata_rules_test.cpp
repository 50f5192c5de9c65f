/*
 * Checks how a communication set is saved to and read from Setting.ini, and the input rules of the
 * set's dialog. The saving tests start from a set whose list boxes are all moved off their
 * defaults. They save it with config::saveSetdata and compare the written sections byte for byte
 * through sectionText. Each fixture test gets its own TempFolder, so Setting.ini exists only after
 * a save or an explicit write. The rest covers window placement after a save, wait-time parsing,
 * key filters, the folder path limit and the test mail texts.
 */
#include "config/setdata_rules.h"

#include <string_view>

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "util/cp932.h"
#include "support/temp_folder.h"

namespace {

// The text of one section as written (header excluded), in the file's bytes.
std::string sectionText(const std::string& bytes, const std::string& name) {
  const std::string header = "[" + name + "]\r\n";
  size_t b = bytes.find(header);
  // The marker matches no expected text, so a section that was never written fails the comparison
  // instead of comparing as empty.
  if (b == std::string::npos) return "<missing>";
  b += header.size();
  // The next header starts after a line end; e + 2 keeps that CR LF with the last key. For
  // example, in "[A]\r\nx=1\r\n[B]\r\n" the section text of A is "x=1\r\n". With no later section,
  // the text runs to the end of the file.
  size_t e = bytes.find("\r\n[", b);
  return bytes.substr(b, e == std::string::npos ? std::string::npos : e + 2 - b);
}

// Every list box away from its default, so that a forced value shows.
TCommSetting editedSet() {
  // Starts from the defaults of set 4 and then changes every list box and text field, so a key
  // that matches a default in the expectations must have been forced by the save.
  TCommSetting s = config::defaultCommSetting(4);
  s.ReadCode = 3, s.ReadStopBits = 0, s.ReadPrefixChange = 2, s.ReadSpaces = 3, s.ReadStartSignal = 1;
  s.ReadPunchSignal = 0, s.ReadBuffer = 6, s.ReadLineEnd = 2;
  s.SendStartSignal = 0, s.SendBuffer = 12, s.SendFeed = 2;
  s.Name = "ﾗｲﾝ4", s.MailNotify = "Y", s.MailAddress = "a@b", s.MailSubject = "件名", s.Folder = "/srv/nc";
  // 0x00FF00FF and 0x00102030 are written in decimal as 16711935 and 1056816, which are the values
  // expected in fontGroup.
  s.FontName = "Noto Sans Mono CJK JP", s.FontSize = 16, s.FontColor = 0x00FF00FF, s.ScreenColor = 0x00102030;
  s.PosTop = 11, s.PosLeft = 22, s.PosHeight = 633, s.PosWidth = 744;
  return s;
}

class SetdataSaveTest : public ::testing::Test {
 protected:
  TempFolder dir;
  // Only a path inside the test's folder; no file is created here.
  std::string path = dir.file("Setting.ini");
};

// For each speed pair, the read and send sections must match the expected text exactly, including
// the key order and the keys the set does not edit.
TEST_F(SetdataSaveTest, DeviceValuesOfTheSpeedsAreWritten) {
  struct Case {
    int readSpeed, sendSpeed;
    const char* read;  // [Read4] as written
    const char* send;  // [Send4] as written
  } cases[] = {
      // Tape reader and tape punch: the disabled boxes' values are replaced.
      {6, 6,
       "Speed=6\r\nCode=0\r\nSTbit=1\r\nPort=COM1\r\nChange=0\r\nWord=1\r\nSignal=0\r\nRSignal=0\r\nBuff=3\r\n"
       "EndCode=0\r\nControl=0\r\nS&E_Char=3\r\nParity=0\r\nDataLength=0\r\n",
       "Speed=6\r\nCode=0\r\nSTbit=1\r\nPort=COM1\r\nSignal=1\r\nStartChar=0\r\nEndChar=0\r\nFeed=2\r\nBuff=0\r\n"
       "InvTime=0\r\nControl=0\r\nChk Count=0\r\nCRLF_Type=0\r\nDNC_Send=0\r\nSendMsg=\r\nF_non=\r\nN_non=\r\n"
       "Parity=0\r\nDataLength=0\r\n"},
      // Line speeds: the reader's start signal is off and there is no feed; the rest as chosen.
      {3, 5,
       "Speed=3\r\nCode=3\r\nSTbit=0\r\nPort=COM1\r\nChange=2\r\nWord=3\r\nSignal=1\r\nRSignal=1\r\nBuff=6\r\n"
       "EndCode=2\r\nControl=0\r\nS&E_Char=3\r\nParity=0\r\nDataLength=0\r\n",
       "Speed=5\r\nCode=0\r\nSTbit=1\r\nPort=COM1\r\nSignal=0\r\nStartChar=0\r\nEndChar=0\r\nFeed=0\r\nBuff=12\r\n"
       "InvTime=0\r\nControl=0\r\nChk Count=0\r\nCRLF_Type=0\r\nDNC_Send=0\r\nSendMsg=\r\nF_non=\r\nN_non=\r\n"
       "Parity=0\r\nDataLength=0\r\n"},
      // Each side follows its own speed.
      {6, 0,
       "Speed=6\r\nCode=0\r\nSTbit=1\r\nPort=COM1\r\nChange=0\r\nWord=1\r\nSignal=0\r\nRSignal=0\r\nBuff=3\r\n"
       "EndCode=0\r\nControl=0\r\nS&E_Char=3\r\nParity=0\r\nDataLength=0\r\n",
       "Speed=0\r\nCode=0\r\nSTbit=1\r\nPort=COM1\r\nSignal=0\r\nStartChar=0\r\nEndChar=0\r\nFeed=0\r\nBuff=12\r\n"
       "InvTime=0\r\nControl=0\r\nChk Count=0\r\nCRLF_Type=0\r\nDNC_Send=0\r\nSendMsg=\r\nF_non=\r\nN_non=\r\n"
       "Parity=0\r\nDataLength=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.readSpeed) + "/" + std::to_string(c.sendSpeed));
    // Each case saves into a new file, so the key order compared comes from a fresh write and not
    // from a file left by the case before.
    std::remove(path.c_str());
    TCommSetting s = editedSet();
    s.ReadSpeed = c.readSpeed;
    s.SendSpeed = c.sendSpeed;
    // Saves as set 4 with the font box argument false, so the Setting4 font and position groups
    // stay out of these sections.
    ASSERT_TRUE(config::saveSetdata(path, 4, s, false));
    const std::string bytes = readBytes(path);
    // "Read4" is written, then "Send4", then "Read4" again for Parity and DataLength, which land at its end.
    EXPECT_EQ(sectionText(bytes, "Read4"), c.read);
    EXPECT_EQ(sectionText(bytes, "Send4"), c.send);
  }
}

TEST_F(SetdataSaveTest, FontAndPositionGroupsFollowTheFontBox) {
  const std::string common = cp932::toCp932(
      "Name=ﾗｲﾝ4\r\nMail_Flg=Y\r\nMail_Address=a@b\r\nMail_Subject=件名\r\nDirPath_Sub=/srv/nc\r\n");
  const std::string fontGroup =
      "Font Chg=1\r\nFont Name=Noto Sans Mono CJK JP\r\nFont Size=16\r\nFont Color=16711935\r\n"
      "Screen Color=1056816\r\n";
  const std::string positions = "Pos Top=11\r\nPos Left=22\r\nPos Height=633\r\nPos Width=744\r\n";
  struct Case {
    bool fontBox, positionBox;
    std::string setting;
  } cases[] = {
      {false, false, common},
      {false, true, common},  // the position box alone writes nothing of either group
      {true, false, common + fontGroup + "Pos Chg=0\r\n" + positions},
      {true, true, common + fontGroup + "Pos Chg=1\r\n" + positions},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fontBox) + std::to_string(c.positionBox));
    std::remove(path.c_str());
    TCommSetting s = editedSet();
    s.OwnFont = c.fontBox;
    s.OwnPosition = c.positionBox;
    // The font box is passed both as OwnFont and as the fourth argument. Position keys are written
    // only when it is true, and "Pos Chg" then records the position box.
    ASSERT_TRUE(config::saveSetdata(path, 4, s, c.fontBox));
    const std::string bytes = readBytes(path);
    // rfind with position 0 returns 0 only when the file starts with this header, so this works as
    // a starts-with check.
    EXPECT_EQ(bytes.rfind("[Setting4]\r\n", 0), 0u);  // the first section of a fresh file
    EXPECT_EQ(sectionText(bytes, "Setting4"), c.setting);
  }
}

// The first save writes Font Chg=1 and Font Size=16. The second save has the box clear, so it
// writes neither group. Reading the set back still gives the stored flag and 16, not the edited
// 40.
TEST_F(SetdataSaveTest, AStoredFontFlagSurvivesASaveWithTheBoxClear) {
  TCommSetting s = editedSet();
  ASSERT_TRUE(config::saveSetdata(path, 4, s, true));
  s.OwnFont = false;
  s.FontSize = 40;
  ASSERT_TRUE(config::saveSetdata(path, 4, s, false));
  TCommSetting r = config::readCommSetting(path, 4);
  EXPECT_TRUE(r.OwnFont);
  EXPECT_EQ(r.FontSize, 16);
}

TEST_F(SetdataSaveTest, OtherSetsAndForeignLinesStayByteForByte) {
  const std::string head = "; machine shop\r\n[Setting1]\r\nName=lathe\r\n[Read1]\r\nSpeed=5\r\n";
  // The file already holds a comment line, another set's sections, and a Setting4 key that the
  // save does not know.
  writeBytes(path, head + "[Setting4]\r\nName=old\r\nExtra=keep\r\n");
  ASSERT_TRUE(config::saveSetdata(path, 4, editedSet(), false));
  const std::string after = readBytes(path);
  // Everything before the Setting4 header must be unchanged, and that header must stay in its
  // place.
  EXPECT_EQ(after.rfind(head + "[Setting4]\r\n", 0), 0u);
  EXPECT_NE(after.find("Extra=keep\r\n"), std::string::npos);
  EXPECT_EQ(config::readCommSetting(path, 1).ReadSpeed, 5);
  EXPECT_EQ(config::readCommSetting(path, 4).Name, "ﾗｲﾝ4");
}

// The main window's part of a save: its bounds are stored where the set kept them when it was
// loaded, then the set is loaded again. The window stays unless the set gives up its own place.
TEST_F(SetdataSaveTest, TheLoadAfterASaveFindsTheWindowWhereItIs) {
  const std::string mainPath = dir.file("TesvoV3.INI");
  const TWindowBounds window{70, 90, 450, 680}, lastClose{40, 30, 460, 700};
  const WorkArea screen{0, 0, 1920, 1040};
  const struct {
    const char* name;
    bool mainKeys;   // [Main] holds the place of the last close
    bool ownBefore;  // the set's own place, as loaded
    bool fontBox, positionBox;
    TWindowBounds expected;
  } cases[] = {
      {"new folder", false, false, false, false, window},
      {"moved since the last close", true, false, false, false, window},
      {"own place, font box cleared", false, true, false, true, window},
      {"own place kept", false, true, true, true, window},
      {"own place chosen now", true, false, true, true, window},
      {"own place given up", true, true, true, false, lastClose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both INI files are deleted each round, so any [Main] place or stored own place comes from
    // this case's own setup.
    unlink(path.c_str());
    unlink(mainPath.c_str());
    if (c.mainKeys) {
      // An empty set stores lastClose in the main INI, which stands for the place of the last
      // close.
      ASSERT_TRUE(config::storeBoundsForSet(path, mainPath, 1, TCommSetting{}, lastClose));
    }
    TCommSetting loaded = config::defaultCommSetting(1);
    if (c.ownBefore) {
      loaded.OwnFont = loaded.OwnPosition = true;
      loaded.PosTop = 5, loaded.PosLeft = 6, loaded.PosHeight = 470, loaded.PosWidth = 710;
      // The set's own place goes to the file with the font box set, as it would be after a load
      // that found it.
      ASSERT_TRUE(config::saveSetdata(path, 1, loaded, true));
    }
    TCommSetting edited = loaded;
    edited.OwnPosition = c.positionBox;
    edited.PosTop = window.Top, edited.PosLeft = window.Left, edited.PosHeight = window.Height;
    edited.PosWidth = window.Width;
    ASSERT_TRUE(config::saveSetdata(path, 1, edited, c.fontBox));
    // The window's bounds are stored using the set as it was loaded, not as edited.
    ASSERT_TRUE(config::storeBoundsForSet(path, mainPath, 1, loaded, window));
    config::loadCommSetting(path, 1);
    // loadCommSetting fills the global CommSettings[1], and placement reads the set from there.
    // Only the case that gives up a previously owned place while [Main] holds keys moves the
    // window, to lastClose.
    const TWindowBounds b = config::placeWindowForSet(CommSettings[1], mainPath, window, screen);
    EXPECT_EQ(b.Top, c.expected.Top);
    EXPECT_EQ(b.Left, c.expected.Left);
    EXPECT_EQ(b.Height, c.expected.Height);
    EXPECT_EQ(b.Width, c.expected.Width);
  }
}

TEST_F(SetdataSaveTest, AFileThatCannotBeWrittenIsReported) {
  std::string error;
  // The parent folders do not exist, so the save must fail and fill the error text.
  EXPECT_FALSE(config::saveSetdata(dir.file("no/such/folder/Setting.ini"), 1, editedSet(), true, nullptr, &error));
  EXPECT_FALSE(error.empty());
}

TEST(WaitTime, OnlyDecimalDigitsInRange) {
  struct Case {
    const char* text;
    config::WaitTimeCheck check;
    int ms;
  } cases[] = {
      {"", config::WaitTimeCheck::Empty, -1},
      {"0", config::WaitTimeCheck::Ok, 0},
      {"250", config::WaitTimeCheck::Ok, 250},
      {"007", config::WaitTimeCheck::Ok, 7},
      {"2147483647", config::WaitTimeCheck::Ok, 2147483647},
      {"2147483648", config::WaitTimeCheck::Invalid, -1},
      {"99999999999999999999", config::WaitTimeCheck::Invalid, -1},
      {"-1", config::WaitTimeCheck::Invalid, -1},
      {"+5", config::WaitTimeCheck::Invalid, -1},
      {" 5", config::WaitTimeCheck::Invalid, -1},
      {"5 ", config::WaitTimeCheck::Invalid, -1},
      {"0x10", config::WaitTimeCheck::Invalid, -1},
      {"１０", config::WaitTimeCheck::Invalid, -1},  // full-width digits
      {"1.5", config::WaitTimeCheck::Invalid, -1},
  };
  for (const Case& c : cases) {
    // Preset to -1, so every case that is not Ok must end with -1 in ms.
    int ms = -1;
    EXPECT_EQ(config::parseWaitTime(c.text, ms), c.check) << c.text;
    EXPECT_EQ(ms, c.ms) << c.text;
  }
}

TEST(KeyFilters, FieldsAcceptTheirCharacters) {
  // Only the ASCII digits pass the wait-time filter; signs, blanks, a dot and the full-width one
  // are refused.
  for (char32_t c : std::u32string_view(U"0123456789")) EXPECT_TRUE(config::isWaitTimeKey(c));
  for (char32_t c : std::u32string_view(U"aZ-+ .１")) EXPECT_FALSE(config::isWaitTimeKey(c));
  // Only upper- and lower-case Y and N pass the switch filter; the full-width Ｙ does not.
  for (char32_t c : std::u32string_view(U"YNyn")) EXPECT_TRUE(config::isSwitchKey(c));
  for (char32_t c : std::u32string_view(U"AXz1 Ｙ")) EXPECT_FALSE(config::isSwitchKey(c));
  // "/" separates folders here; the other characters of the list stay refused.
  for (char32_t c : std::u32string_view(U",;*?<>|")) EXPECT_TRUE(config::isRefusedFolderKey(c));
  for (char32_t c : std::u32string_view(U"/\\:._-aＡ漢")) EXPECT_FALSE(config::isRefusedFolderKey(c));
}

TEST(DirPath, DefaultsToHomeAndIsLimitedTo199Bytes) {
  TempFolder dir;
  const std::string ini = dir.file("TesvoV3.INI");
  // With no INI file, the folder still comes back non-empty, and reading does not create the file.
  EXPECT_FALSE(config::readSetdataDirPath(ini).empty());
  EXPECT_FALSE(fileExists(ini));

  // 99 double-byte characters are 198 bytes; a 100th would pass 199 and is left out whole.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "漢";
  writeBytes(ini, "[SetdataPos]\r\nDirPath=" + cp932::toCp932(wide) + "\r\n");
  const std::string read = config::readSetdataDirPath(ini);
  // The length is measured after converting back to CP932, where each of these characters takes
  // two bytes.
  EXPECT_EQ(cp932::toCp932(read).size(), 198u);
  writeBytes(ini, "[SetdataPos]\r\nDirPath=" + std::string(250, 'a') + "\r\n");
  // Single-byte text is simply cut to 199 bytes.
  EXPECT_EQ(config::readSetdataDirPath(ini), std::string(199, 'a'));
  writeBytes(ini, "[SetdataPos]\r\nDirPath=/data/nc\r\n");
  EXPECT_EQ(config::readSetdataDirPath(ini), "/data/nc");
}

TEST(TestMail, AddressBodyAndResults) {
  EXPECT_TRUE(config::isTestMailAddress("nc@example.com"));
  EXPECT_FALSE(config::isTestMailAddress("abc"));
  EXPECT_FALSE(config::isTestMailAddress(""));
  EXPECT_FALSE(config::isTestMailAddress("café@example.com"));  // would reach "caf?@example.com"
  // Japanese characters are allowed in the address, unlike the accented letter above.
  EXPECT_TRUE(config::isTestMailAddress("加工@example.com"));
  std::tm t{};
  // tm_mon is zero-based, so 2 is March, written "03". The hour has no leading zero, while the
  // minutes and seconds are padded to two digits.
  t.tm_year = 2024 - 1900, t.tm_mon = 2, t.tm_mday = 5, t.tm_hour = 7, t.tm_min = 4, t.tm_sec = 9;
  EXPECT_EQ(config::testMailBody(t), "2024/03/05 7:04:09\nﾃｽﾄ送信");
  EXPECT_EQ(config::testMailResultText(mail::Result::Sent), "ﾃｽﾄﾒｰﾙを送信しました｡");
  // Every failure result starts with the same prefix; only the part after it may differ.
  for (mail::Result r : {mail::Result::RefusedHeader, mail::Result::StartFailed, mail::Result::WriteFailed,
                         mail::Result::ProgramFailed})
    EXPECT_EQ(config::testMailResultText(r).rfind("ﾃｽﾄﾒｰﾙを送信できません｡", 0), 0u);
}

}  // namespace

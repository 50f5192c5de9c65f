/*
 * Tests reading and writing the program's main INI file and the per-set Setting.ini. readMainIni
 * fills a MainIniValues from the file, using defaults for missing or invalid keys, and never
 * creates the file. writeMainIni and writeAtClose write those values back, merging into the
 * current file. Paths are stored as CP932 when they fit and as a marked form otherwise, so that
 * they read back exactly. A MainIniShared snapshot, taken when an instance reads the file, lets
 * its close write only the options and print settings it changed, while followMainIni takes chosen
 * options anew from the file.
 */
#include "config/main_ini.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/comm_setting.h"
#include "config/ini_file.h"
#include "support/fifo_in_place.h"
#include "support/temp_folder.h"
#include "util/cp932.h"
#include "util/program_folder.h"

using config::MainIniValues;

namespace {

// The main INI and Setting.ini paths lie in a fresh temporary folder for each test.
class MainIniTest : public ::testing::Test {
 protected:
  TempFolder dir;
  std::string path = dir.file("TesvoV3.INI");
  std::string settingPath = dir.file("Setting.ini");
};

// With no file, the recent list is five empty entries and the data folder is the home folder.
TEST_F(MainIniTest, WithoutAFileEverythingIsDefaultAndNoFileIsCreated) {
  MainIniValues v = config::readMainIni(path);
  EXPECT_FALSE(fileExists(path));
  EXPECT_EQ(v.Window.Left, 10);
  EXPECT_EQ(v.Window.Top, 10);
  EXPECT_EQ(v.Window.Width, 550);
  EXPECT_EQ(v.Window.Height, 470);
  EXPECT_EQ(v.RecentFiles, std::vector<std::string>(5));
  EXPECT_EQ(v.DataFolder, homeFolder());
  EXPECT_EQ(v.SetNo, 1);

  const TOptionValues& o = v.Options;
  // Every listed switch defaults to "N"; F1Completion and Dc3Is93 are the two that default to "Y".
  for (const std::string* sw : {&o.SelectSend, &o.SplitReceived, &o.ShowMetres, &o.NoSpaceSend, &o.DtrAlwaysOn,
                                &o.AutoPortSwitch, &o.SendAfterComment, &o.IgnoreNcStop, &o.KeepAbortedReceive,
                                &o.PunchEndSignal, &o.NoLineCheck, &o.UseDsr, &o.DncM02AsM99, &o.NoStartLineEnd,
                                &o.FDecimalItem, &o.SeqNumberItem, &o.TitleFileNameOnly, &o.PowerOff})
    EXPECT_EQ(*sw, "N");
  EXPECT_EQ(o.F1Completion, "Y");
  EXPECT_EQ(o.Dc3Is93, "Y");
  EXPECT_FALSE(o.StepSend);
  EXPECT_FALSE(o.NoAutoIndex);
  EXPECT_EQ(o.FilterIndex, 1);
  EXPECT_EQ(o.User1Name, "ﾕｰｻﾞ1");
  EXPECT_EQ(o.User1Mask, "*.*");
  EXPECT_EQ(o.User2Name, "ﾕｰｻﾞ2");
  EXPECT_EQ(o.User2Mask, "*.*");
  EXPECT_EQ(o.ExcludedPort1, "");
  EXPECT_EQ(o.ExcludedPort2, "");

  EXPECT_TRUE(v.Print.PrintFullPath);
  EXPECT_FALSE(v.Print.PrintFileName);
  EXPECT_TRUE(v.Print.PrintPageNo);
  EXPECT_TRUE(v.Print.PrintLineNo);
  EXPECT_EQ(v.Print.TopMargin, 10);
  EXPECT_EQ(v.Print.BottomMargin, 10);
  EXPECT_EQ(v.Print.LeftMargin, 15);
  EXPECT_EQ(v.Print.RightMargin, 10);
}

// "Top =77" is the same key as "Top=77", because key names are trimmed.
TEST_F(MainIniTest, TopKeyWithATrailingBlankIsTheSameKey) {
  for (const char* text : {"[Main]\r\nTop=77\r\n", "[Main]\r\nTop =77\r\n"}) {
    writeBytes(path, text);
    EXPECT_EQ(config::readMainIni(path).Window.Top, 77) << text;
  }
}

// A value outside 1 to 12, or one that is not a number, reads as 1 and is not clamped: 13 gives 1,
// not 12.
TEST_F(MainIniTest, SetNumberOutsideOneToTwelveReadsAsOne) {
  struct Case {
    const char* stored;
    int expected;
  } cases[] = {{"5", 5}, {"12", 12}, {"1", 1}, {"0", 1}, {"13", 1}, {"-3", 1}, {"99999", 1}, {"abc", 1}, {"", 1}};
  for (const Case& c : cases) {
    writeBytes(path, std::string("[Setting]\nSetNo=") + c.stored + "\n");
    EXPECT_EQ(config::readMainIni(path).SetNo, c.expected) << c.stored;
  }
}

// An empty stored switch is kept as empty, not replaced by its default: it counts as neither "Y"
// nor "N", whatever its default.
TEST_F(MainIniTest, EmptySwitchIsOffForEqualsYAndOnForNotN) {
  writeBytes(path, "[Options]\nop1=\nop7=\nop9=\nop17=\nop19=\n");
  TOptionValues o = config::readMainIni(path).Options;
  EXPECT_FALSE(switchIsY(o.SelectSend));
  EXPECT_FALSE(switchIsY(o.F1Completion));
  EXPECT_TRUE(switchNotN(o.SendAfterComment));
  EXPECT_TRUE(switchNotN(o.IgnoreNcStop));
  EXPECT_TRUE(switchNotN(o.NoStartLineEnd));
}

// Every field differs from its default, including odd switch texts ("" and "x"), an empty
// User2Name and a negative margin, so a round trip cannot pass through defaults.
MainIniValues changedValues() {
  MainIniValues v = config::defaultMainIniValues();
  // RoundTrip reads 33 back as Top and 555 as Height, so the order here is Top, Left, Height,
  // Width.
  v.Window = TWindowBounds{33, 44, 555, 666};
  v.RecentFiles = {"/data/a.nc", "", "/data/ﾃﾞｰﾀ.nc", "", "/x/y.txt"};
  v.DataFolder = "/data/加工";
  v.SetNo = 7;
  TOptionValues& o = v.Options;
  o.SelectSend = "Y";
  o.SplitReceived = "Y";
  o.ShowMetres = "Y";
  o.Dc3Is93 = "N";
  o.NoSpaceSend = "Y";
  o.DtrAlwaysOn = "Y";
  o.AutoPortSwitch = "Y";
  o.SendAfterComment = "";
  o.IgnoreNcStop = "Y";
  o.KeepAbortedReceive = "Y";
  o.PunchEndSignal = "Y";
  o.NoLineCheck = "Y";
  o.UseDsr = "Y";
  o.DncM02AsM99 = "Y";
  o.NoStartLineEnd = "x";
  o.F1Completion = "N";
  o.FDecimalItem = "Y";
  o.SeqNumberItem = "Y";
  o.TitleFileNameOnly = "Y";
  o.PowerOff = "Y";
  o.ExcludedPort1 = "COM3";
  o.ExcludedPort2 = "/dev/ttyUSB1";
  o.FilterIndex = 6;
  o.User1Name = "形状";
  o.User1Mask = "*.nc2";
  o.User2Name = "";
  o.User2Mask = "*.abc;*.def";
  o.StepSend = true;
  o.NoAutoIndex = true;
  v.Print = TPrintOptions{false, true, false, false, 1, 2, 3, -4};
  return v;
}

// Passing true writes [Main] as well, which is why the window bounds read back. Calls passing
// false leave [Main] as it was.
TEST_F(MainIniTest, RoundTrip) {
  MainIniValues v = changedValues();
  ASSERT_TRUE(config::writeMainIni(path, v, true));
  MainIniValues r = config::readMainIni(path);
  EXPECT_EQ(r.Window.Top, 33);
  EXPECT_EQ(r.Window.Left, 44);
  EXPECT_EQ(r.Window.Height, 555);
  EXPECT_EQ(r.Window.Width, 666);
  EXPECT_EQ(r.RecentFiles, v.RecentFiles);
  EXPECT_EQ(r.DataFolder, v.DataFolder);
  EXPECT_EQ(r.SetNo, 7);
  EXPECT_EQ(r.Options, v.Options);
  EXPECT_EQ(r.Print, v.Print);
}

// After opening ".../加工〜A/O7100.nc" the recent entry and the data folder must name that path
// after a restart, not one with "?" for the wave dash; paths that CP932 holds stay CP932.
TEST_F(MainIniTest, PathsThatCp932CannotHoldReadBackExactly) {
  // The wave-dash and accented paths are stored as the mark plus UTF-8, and the path CP932 holds
  // is stored in CP932. Each search includes both line ends so that the whole key line must match.
  MainIniValues v = config::defaultMainIniValues();
  v.RecentFiles = {"/home/nc/加工〜A/O7100.nc", "/home/nc/加工/O1.nc", "/home/nc/café/O2.nc", "", ""};
  v.DataFolder = "/home/nc/加工〜A";
  ASSERT_TRUE(config::writeMainIni(path, v, false));
  const std::string bytes = readBytes(path);
  EXPECT_NE(bytes.find("\r\nFile1=\xEF\xBB\xBF/home/nc/加工〜A/O7100.nc\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nFile2=/home/nc/\x89\xc1\x8d\x48/O1.nc\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nFile3=\xEF\xBB\xBF/home/nc/café/O2.nc\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nDirPath=\xEF\xBB\xBF/home/nc/加工〜A\r\n"), std::string::npos);
  const MainIniValues r = config::readMainIni(path);
  EXPECT_EQ(r.RecentFiles, v.RecentFiles);
  EXPECT_EQ(r.DataFolder, v.DataFolder);
}

// A path is bytes. A name copied from another system in Shift-JIS or Latin-1 must name the same file
// at every start, however often the file is read and written; an ordinary UTF-8 path keeps its CP932
// form.
TEST_F(MainIniTest, PathsKeepTheirBytesOverEveryReadAndWrite) {
  // The Shift-JIS and Latin-1 names are not valid UTF-8 and are stored as the mark followed by
  // their raw bytes. The UTF-8 name is stored in its CP932 form.
  struct Case {
    const char* what;
    std::string path, stored;
  } cases[] = {
      {"Shift-JIS name", "/home/u/\x83\x65\x83\x58\x83\x67.nc", "\xEF\xBB\xBF/home/u/\x83\x65\x83\x58\x83\x67.nc"},
      {"Latin-1 name", "/home/u/caf\xE9.nc", "\xEF\xBB\xBF/home/u/caf\xE9.nc"},
      {"UTF-8 name", "/home/u/テスト.nc", "/home/u/\x83\x65\x83\x58\x83\x67.nc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without a file.
    std::remove(path.c_str());
    MainIniValues v = config::defaultMainIniValues();
    v.RecentFiles = {c.path, "/home/u/a.nc", "", "", ""};
    v.DataFolder = c.path;
    ASSERT_TRUE(config::writeMainIni(path, v, false));
    const std::string first = readBytes(path);
    EXPECT_NE(first.find("\r\nFile1=" + c.stored + "\r\n"), std::string::npos);
    EXPECT_NE(first.find("\r\nDirPath=" + c.stored + "\r\n"), std::string::npos);
    // Three read-write cycles must reproduce the first file byte for byte, so no cycle changes a
    // path's stored form.
    for (int cycle = 1; cycle <= 3; ++cycle) {
      const MainIniValues r = config::readMainIni(path);
      EXPECT_EQ(r.RecentFiles, v.RecentFiles) << "cycle " << cycle;
      EXPECT_EQ(r.DataFolder, c.path) << "cycle " << cycle;
      ASSERT_TRUE(config::writeMainIni(path, r, false));
      EXPECT_EQ(readBytes(path), first) << "cycle " << cycle;
    }
  }
}

// Earlier versions read such a path as CP932 text at a start and stored that text at the close: the
// entry names its file again.
TEST_F(MainIniTest, PathsThatEarlierVersionsStoredAsMisreadTextNameTheirFileAgain) {
  // misread is the text readString returns for a mark-plus-raw-bytes value, itself stored as
  // marked UTF-8. readMainIni must still recover the raw path from it.
  for (const std::string p : {"/home/u/\x83\x65\x83\x58\x83\x67.nc", "/home/u/caf\xE9.nc"}) {
    const std::string misread = "\xEF\xBB\xBF" + cp932::toUtf8("\xEF\xBB\xBF" + p);
    writeBytes(path, "[Recent File List]\r\nFile1=" + misread + "\r\n[Setting]\r\nDirPath=" + misread + "\r\n");
    const MainIniValues r = config::readMainIni(path);
    EXPECT_EQ(r.RecentFiles[0], p);
    EXPECT_EQ(r.DataFolder, p);
  }
}

TEST_F(MainIniTest, FreshFileHasTheCloseHandlersOrder) {
  // Also an instance that changed nothing fills in the keys the file lacks.
  config::MainIniShared unchanged;
  // The cast gives the initializer list a single element type; nullptr and an untouched snapshot
  // must both write every key.
  for (config::MainIniShared* stored : {static_cast<config::MainIniShared*>(nullptr), &unchanged}) {
    std::remove(path.c_str());
    ASSERT_TRUE(config::writeMainIni(path, config::defaultMainIniValues(), true, stored));
    std::string bytes = readBytes(path);
    // rfind from position 0 matches only at the start, so this is a prefix check. The DirPath
    // value is left open because the home folder varies.
    EXPECT_EQ(bytes.rfind("[Main]\r\nTop=10\r\nLeft=10\r\nWidth=550\r\nHeight=470\r\n"
                          "[Recent File List]\r\nFile1=\r\nFile2=\r\nFile3=\r\nFile4=\r\nFile5=\r\n"
                          "[Setting]\r\nDirPath=",
                          0),
              0u)
        << bytes;
    // The [Setting], [Options] and [Print] keys must appear in exactly this order, with this
    // spelling.
    EXPECT_NE(bytes.find("\r\nSetNo=1\r\nDC3(0X93)=Y\r\nMask_No=1\r\nUser1_Name=\xd5\xb0\xbb\xde" "1\r\n"
                         "User1_Mask=*.*\r\nUser2_Name=\xd5\xb0\xbb\xde" "2\r\nUser2_Mask=*.*\r\n"
                         "ModemePort1=\r\nModemePort2=\r\n[Options]\r\n"
                         "op1=N\r\nop2=N\r\nop3=N\r\nPower_Off=N\r\nop4=N\r\nop5=N\r\nop6=N\r\nop7=N\r\n"
                         "op9=N\r\nop10=N\r\nop11=0\r\nop12=N\r\nop13=N\r\nop14=N\r\nop15=N\r\nop17=N\r\n"
                         "op18=0\r\nop19=Y\r\nop20=N\r\nop21=N\r\nop22=N\r\n[Print]\r\n"
                         "FullPath=1\r\nFileName=0\r\nPage=1\r\nLineNo=1\r\n"
                         "TopMargin=10\r\nBottomMargin=10\r\nLeftMargin=15\r\nRightMargin=10\r\n"),
              std::string::npos)
        << bytes;
  }
}

// With false, [Main] and the dialog sections ([UserPos], [FILE SEARCH]) stay exactly as they were,
// and the written keys follow them.
TEST_F(MainIniTest, WritingKeepsDialogSectionsAndSkipsMainWhenTheSetOwnsThePosition) {
  const std::string before = "[Main]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n[UserPos]\r\nLeft=5\r\nTop=6\r\n"
                             "[FILE SEARCH]\r\nFSStr0=abc\r\n";
  writeBytes(path, before);
  ASSERT_TRUE(config::writeMainIni(path, changedValues(), false));
  std::string after = readBytes(path);
  EXPECT_EQ(after.rfind(before, 0), 0u) << after;
}

// When the set owns the position, the window bounds go to Setting.ini as Pos keys under
// [Setting4], from the set number passed, and [Main] is left alone. Without ownership they go to
// [Main].
TEST_F(MainIniTest, CloseWithTheSetsOwnPositionWritesItsPosKeysOnly) {
  writeBytes(path, "[Main]\r\nLeft=1\r\nTop=2\r\nWidth=3\r\nHeight=4\r\n");
  TCommSetting set;
  set.OwnPosition = true;
  MainIniValues v = changedValues();
  ASSERT_TRUE(config::writeAtClose(path, settingPath, v, 4, set, nullptr));
  config::IniFile main(path);
  EXPECT_EQ(main.readInteger("Main", "Top", 0), 2);
  EXPECT_EQ(main.readInteger("Main", "Left", 0), 1);
  EXPECT_EQ(readBytes(settingPath),
            "[Setting4]\r\nPos Top=33\r\nPos Left=44\r\nPos Height=555\r\nPos Width=666\r\n");

  set.OwnPosition = false;
  ASSERT_TRUE(config::writeAtClose(path, settingPath, v, 4, set, nullptr));
  EXPECT_EQ(config::readMainIni(path).Window.Top, 33);
}

// Both files lie in a missing folder, so writeAtClose fails and its error names the main INI file.
TEST_F(MainIniTest, AFileThatCannotBeWrittenIsReportedOnce) {
  TCommSetting set;
  set.OwnPosition = true;
  std::string error;
  EXPECT_FALSE(config::writeAtClose(dir.file("no/TesvoV3.INI"), dir.file("no/Setting.ini"),
                                    config::defaultMainIniValues(), 1, set, nullptr, &error));
  EXPECT_NE(error.find("TesvoV3.INI"), std::string::npos) << error;
  EXPECT_FALSE(config::writeMainIni(dir.file("no/TesvoV3.INI"), config::defaultMainIniValues(), true));
}

// Two instances of the program on one folder: each reads the file at its start and writes it at
// its close.
struct Instance {
  // v is the instance's working state. stored keeps the options and print settings as read at
  // start, and writeAtClose compares against it to tell the instance's own changes from values it
  // leaves to the file.
  MainIniValues v;
  config::MainIniShared stored;
  // stored may be built from v because v is declared, and so initialised, first.
  explicit Instance(const std::string& path) : v(config::readMainIni(path)), stored{v.Options, v.Print} {}
  bool close(const std::string& path, const std::string& settingPath) {
    // Each close passes a default TCommSetting, so the window bounds go to [Main], and uses the
    // instance's own set number.
    return config::writeAtClose(path, settingPath, v, v.SetNo, TCommSetting{}, &stored);
  }
};

// A changes only options and print and closes first. B's options and print still equal its
// snapshot, so B's close keeps A's values, yet it writes B's window, recent files, data folder and
// set number.
TEST_F(MainIniTest, AClosingInstanceKeepsWhatAnotherStoredAndWritesItsOwnState) {
  writeBytes(path, "[Options]\r\nop1=N\r\n[Print]\r\nTopMargin=7\r\n");
  Instance a(path), b(path);
  const MainIniValues changed = changedValues();
  a.v.Options = changed.Options;
  a.v.Print = changed.Print;
  ASSERT_TRUE(a.close(path, settingPath));
  b.v.Window = TWindowBounds{1, 2, 480, 640};
  b.v.RecentFiles = {"/b/1.nc", "", "", "", ""};
  b.v.DataFolder = "/b";
  b.v.SetNo = 3;
  ASSERT_TRUE(b.close(path, settingPath));
  const MainIniValues r = config::readMainIni(path);
  EXPECT_EQ(r.Options, changed.Options);
  EXPECT_EQ(r.Print, changed.Print);
  // B's own state: the window's place, the recent files, the data folder, the set number.
  EXPECT_EQ(r.Window.Top, 1);
  EXPECT_EQ(r.Window.Width, 640);
  EXPECT_EQ(r.RecentFiles, b.v.RecentFiles);
  EXPECT_EQ(r.DataFolder, "/b");
  EXPECT_EQ(r.SetNo, 3);
}

// When both instances change ExcludedPort1, the later close wins. A change that only one instance
// made (ShowMetres, LeftMargin) survives in either order.
TEST_F(MainIniTest, AValueThatBothInstancesChangedIsTheOneStoredLast) {
  for (bool aFirst : {true, false}) {
    SCOPED_TRACE(aFirst);
    std::remove(path.c_str());
    Instance a(path), b(path);
    a.v.Options.ExcludedPort1 = "COM7";
    a.v.Options.ShowMetres = "Y";
    b.v.Options.ExcludedPort1 = "COM8";
    b.v.Print.LeftMargin = 30;
    ASSERT_TRUE((aFirst ? a : b).close(path, settingPath));
    ASSERT_TRUE((aFirst ? b : a).close(path, settingPath));
    const MainIniValues r = config::readMainIni(path);
    EXPECT_EQ(r.Options.ExcludedPort1, aFirst ? "COM8" : "COM7");
    EXPECT_EQ(r.Options.ShowMetres, "Y");
    EXPECT_EQ(r.Print.LeftMargin, 30);
  }
}

// followMainIni takes the listed fields from the file into B's values, except one B changed since
// its snapshot (TitleFileNameOnly stays "Y"). Dc3Is93 is not listed, so B keeps "Y". Because B
// never changed it, B's close leaves A's "N" in the file.
TEST_F(MainIniTest, ADialogTakesTheFileAnewButKeepsTheInstancesOwnChanges) {
  Instance a(path), b(path);
  b.v.Options.TitleFileNameOnly = "Y";  // B's own change, not yet stored
  a.v.Options.ShowMetres = "Y";
  a.v.Options.TitleFileNameOnly = "N";
  a.v.Options.ExcludedPort2 = "/dev/ttyUSB9";
  a.v.Options.Dc3Is93 = "N";
  ASSERT_TRUE(a.close(path, settingPath));
  config::followMainIni(path, {&TOptionValues::ShowMetres, &TOptionValues::TitleFileNameOnly,
                               &TOptionValues::ExcludedPort2},
                        b.v.Options, b.stored.Options);
  EXPECT_EQ(b.v.Options.ShowMetres, "Y");
  EXPECT_EQ(b.v.Options.ExcludedPort2, "/dev/ttyUSB9");
  EXPECT_EQ(b.v.Options.TitleFileNameOnly, "Y");
  EXPECT_EQ(b.v.Options.Dc3Is93, "Y");  // not taken anew: B leaves it to the file
  ASSERT_TRUE(b.close(path, settingPath));
  const MainIniValues r = config::readMainIni(path);
  EXPECT_EQ(r.Options.ShowMetres, "Y");
  EXPECT_EQ(r.Options.ExcludedPort2, "/dev/ttyUSB9");
  EXPECT_EQ(r.Options.TitleFileNameOnly, "Y");
  EXPECT_EQ(r.Options.Dc3Is93, "N");
}

// A FIFO in place of an INI file neither holds the program up nor is replaced: it reads as a missing
// file, and a write is refused with the file and the reason, as for a folder there.
TEST_F(MainIniTest, AFifoInPlaceOfAnIniFileReadsAsMissingAndIsNotWritten) {
  // Each case names a file, a read that must give the defaults, and a write that must fail.
  struct Case {
    std::string path;
    std::function<bool()> readsDefaults;
    std::function<bool(std::string*)> write;
  };
  const Case cases[] = {
      {path, [&] { return config::readMainIni(path).Window.Width == 550; },
       [&](std::string* error) { return config::writeMainIni(path, config::defaultMainIniValues(), true, nullptr, error); }},
      {settingPath, [&] { return config::readCommSetting(settingPath, 3) == config::defaultCommSetting(3); },
       [&](std::string* error) {
         return config::writeCommSetting(settingPath, 3, config::defaultCommSetting(3), true, nullptr, error);
       }},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(makeFifo(c.path)) << c.path;
    bool defaults = false;
    // Opening a FIFO for reading blocks until a writer opens it, so each call is checked to return
    // without any writer.
    EXPECT_TRUE(returnsWithoutAWriter(c.path, [&] { defaults = c.readsDefaults(); })) << c.path;
    EXPECT_TRUE(defaults) << c.path;
    bool written = true;
    std::string error;
    EXPECT_TRUE(returnsWithoutAWriter(c.path, [&] { written = c.write(&error); })) << c.path;
    EXPECT_FALSE(written) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find("Not a regular file"), std::string::npos) << error;
    // The refused write leaves the FIFO in place rather than replacing it with a regular file.
    EXPECT_TRUE(isFifo(c.path)) << c.path;
  }
}

TEST(StartTitle, AppendsTheSystemNameWhenKnown) {
  // With 3, the system name follows the title after ten blanks; with -1, the title is returned
  // alone.
  EXPECT_EQ(config::startTitle("T", 3, "Linux"), "T          Linux");
  EXPECT_EQ(config::startTitle("T", -1, "Linux"), "T");
}

}  // namespace

// writeDialogPosition writes to the global IniPath, which is pointed at a temporary file and
// restored at the end. Each call appends its own section with Left, Top and, when a folder is
// given, DirPath. The negative Top is kept as written.
TEST(DialogPosition, WritesLeftTopAndDirPathIntoItsSection) {
  TempFolder dir;
  const std::string saved = IniPath;
  IniPath = dir.file("TesvoV3.INI");
  writeBytes(IniPath, "[Main]\r\nTop=1\r\n");
  const std::string folder = "/home/u";
  config::writeDialogPosition("SetdataPos", 120, -30, &folder);
  // Without a folder pointer, no DirPath key is written.
  config::writeDialogPosition("OptionPos", 5, 6);
  EXPECT_EQ(readBytes(IniPath),
            "[Main]\r\nTop=1\r\n[SetdataPos]\r\nLeft=120\r\nTop=-30\r\nDirPath=/home/u\r\n"
            "[OptionPos]\r\nLeft=5\r\nTop=6\r\n");
  IniPath = saved;
}

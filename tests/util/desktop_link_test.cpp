/*
 * Tests where desktop launcher files go and what they hold. The desktop folder comes from the
 * user-dirs file under the XDG config home, or else is Desktop under HOME, and menu entries go to
 * the applications folder under the XDG data home. The entry text quotes and escapes the program
 * path. A fixture gives each test a fresh temporary HOME with the XDG variables cleared, and puts
 * them back afterwards. Program paths that are not UTF-8 get no entry: one error message is
 * recorded through the prompt recorder, and any earlier entry stays as it was.
 */
#include "util/desktop_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "util/program_folder.h"
#include "support/recording_prompts.h"
#include "support/temp_folder.h"
#include "util/cp932.h"
#include "util/utility.h"

namespace fs = std::filesystem;

namespace {

// A private home with its XDG variables, restored afterwards.
class LinkFolders : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX inside t's own buffer, so the buffer it is given must be writable
  // and the result names the folder it made.
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "tesvo_link_XXXXXX").string();
    home_ = mkdtemp(t.data());
    // All four variables are cleared so that the developer's own settings cannot change which
    // folder the code under test finds; each is saved first, as nullopt when it was unset, so that
    // TearDown can tell unset from empty.
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DESKTOP_DIR"}) {
      const char* v = std::getenv(var);
      saved_[var] = v ? std::optional<std::string>(v) : std::nullopt;
      unsetenv(var);
    }
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    // An unset variable is unset again rather than set to an empty string, which would be a
    // different setting.
    for (const auto& [var, value] : saved_) {
      if (value) setenv(var.c_str(), value->c_str(), 1);
      else unsetenv(var.c_str());
    }
    // The error_code overload is used so that a failed cleanup cannot throw out of TearDown.
    std::error_code ec;
    fs::remove_all(home_, ec);
  }
  void writeUserDirs(const std::string& configHome, const std::string& text) {
    // The config folder is made first because an ofstream does not create missing folders.
    fs::create_directories(configHome);
    std::ofstream(configHome + "/user-dirs.dirs") << text;
  }
  static std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }

  std::string home_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(LinkFolders, DesktopFolderFollowsUserDirs) {
  EXPECT_EQ(desktop_link::desktopFolder(), home_ + "/Desktop");

  writeUserDirs(home_ + "/.config", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/デスクトップ\"\n");
  EXPECT_EQ(desktop_link::desktopFolder(), home_ + "/デスクトップ");

  setenv("XDG_CONFIG_HOME", (home_ + "/cfg").c_str(), 1);
  EXPECT_EQ(desktop_link::desktopFolder(), home_ + "/Desktop");
  writeUserDirs(home_ + "/cfg", "XDG_DESKTOP_DIR=\"/srv/desk/\"\n");
  EXPECT_EQ(desktop_link::desktopFolder(), "/srv/desk");

  // A relative XDG_CONFIG_HOME is invalid and ignored.
  setenv("XDG_CONFIG_HOME", "cfg", 1);
  // Because the relative value is ignored, the lookup returns to HOME/.config and finds the file
  // written earlier.
  EXPECT_EQ(desktop_link::desktopFolder(), home_ + "/デスクトップ");
}

TEST(UserDirs, DesktopEntryOfTheFile) {
  const struct {
    const char *text, *dir;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u/Desktop"},
      {"XDG_DESKTOP_DIR=\"${HOME}/Bureau\"\n", "/home/u/Bureau"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/u"},
      {"XDG_DESKTOP_DIR=\"/data/desk\"\n", "/data/desk"},
      {"  XDG_DESKTOP_DIR=\"$HOME/a b\"\n", "/home/u/a b"},
      {"XDG_DESKTOP_DIR=\"$HOME/q\\\"x\"\n", "/home/u/q\"x"},
      {"XDG_DESKTOP_DIR=\"$HOME/one\"\nXDG_DESKTOP_DIR=\"$HOME/two\"\n", "/home/u/two"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
      {"#XDG_DESKTOP_DIR=\"$HOME/x\"\n", ""},
      {"XDG_DESKTOP_DIR=\"relative/x\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOMEx\"\n", ""},
      {"XDG_DESKTOP_DIR=\"$HOME/unterminated\n", ""},
  };
  // The cases show $HOME and ${HOME} expanded, "$HOME/" reduced to the home itself, leading blanks
  // allowed, an escaped quote unescaped and the last matching line winning. Other keys, comment
  // lines, relative values, "$HOMEx" and an unterminated quote give an empty result.
  for (const auto& c : cases) EXPECT_EQ(desktop_link::desktopDirFromUserDirs(c.text, "/home/u"), c.dir) << c.text;
}

TEST_F(LinkFolders, ApplicationsFolderFollowsXdgDataHome) {
  EXPECT_EQ(desktop_link::applicationsFolder(), home_ + "/.local/share/applications");
  setenv("XDG_DATA_HOME", "/opt/data/", 1);
  // The trailing slash of XDG_DATA_HOME is not doubled when "applications" is appended.
  EXPECT_EQ(desktop_link::applicationsFolder(), "/opt/data/applications");
  // linkFolder maps 1 to the desktop folder and 2 to the applications folder; the 3 case shows
  // that another number gives an empty string.
  EXPECT_EQ(desktop_link::linkFolder(2), "/opt/data/applications");
  EXPECT_EQ(desktop_link::linkFolder(1), home_ + "/Desktop");
  EXPECT_EQ(desktop_link::linkFolder(3), "");
}

TEST_F(LinkFolders, CreatingTheDesktopLinkTwiceLeavesOneReplacedLink) {
  std::string first = desktop_link::create(1, "TesvoV3", "/opt/old/TesvoV3");
  ASSERT_EQ(first, home_ + "/Desktop/TesvoV3.desktop");
  std::string second = desktop_link::create(1, "TesvoV3", "/opt/new/TesvoV3");
  // A second create with the same name returns the same path and replaces the file, so the desktop
  // ends with one entry that holds only the new program path.
  EXPECT_EQ(second, first);
  EXPECT_EQ(filesIn(home_ + "/Desktop"), std::vector<std::string>{"TesvoV3.desktop"});
  std::string text = readBytes(second);
  EXPECT_NE(text.find("Exec=\"/opt/new/TesvoV3\" %F\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("/opt/old"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(second.c_str(), &st), 0);
  // The entry is checked for mode 0755 because desktops may refuse to launch an entry that is not
  // executable.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(LinkFolders, TheMenuEntryGoesToTheApplicationsFolder) {
  setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
  std::string path = desktop_link::create(2, "TesMenu", "/opt/tesvo/TesMenu");
  EXPECT_EQ(path, home_ + "/data/applications/TesMenu.desktop");
  // The whole text is compared: Path is the program's folder, and with no icon file beside the
  // program the generic icon name is used.
  EXPECT_EQ(readBytes(path),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=TesMenu\n"
            "Exec=\"/opt/tesvo/TesMenu\" %F\n"
            "Path=/opt/tesvo\n"
            "Icon=application-x-executable\n"
            "Terminal=false\n");
}

TEST_F(LinkFolders, AnIconBesideTheProgramIsUsed) {
  fs::create_directories(home_ + "/bin");
  std::ofstream(home_ + "/bin/TesvoV3.png") << "png";
  // iconFor looks for the program path plus ".png"; a program with no such file gets the generic
  // name.
  EXPECT_EQ(desktop_link::iconFor(home_ + "/bin/TesvoV3"), home_ + "/bin/TesvoV3.png");
  EXPECT_EQ(desktop_link::iconFor(home_ + "/bin/TesMenu"), "application-x-executable");
}

TEST_F(LinkFolders, FailuresGiveNoPath) {
  // An unknown place number, a name holding a slash and an empty program path each give an empty
  // path.
  EXPECT_EQ(desktop_link::create(0, "TesvoV3", "/opt/TesvoV3"), "");
  EXPECT_EQ(desktop_link::create(1, "a/b", "/opt/TesvoV3"), "");
  EXPECT_EQ(desktop_link::create(1, "TesvoV3", ""), "");
  // A file where the folder should be.
  std::ofstream(home_ + "/blocked") << "x";
  setenv("XDG_DATA_HOME", (home_ + "/blocked").c_str(), 1);
  // A plain file where the data folder should be means the applications folder cannot be made, and
  // create reports this with an empty path.
  EXPECT_EQ(desktop_link::create(2, "TesvoV3", "/opt/TesvoV3"), "");
}

TEST(DesktopEntry, ExecQuotesAndEscapesThePath) {
  const struct {
    const char *program, *exec;
  } cases[] = {
      {"/usr/bin/TesvoV3", "\"/usr/bin/TesvoV3\""},
      {"/opt/my apps/TesvoV3", "\"/opt/my apps/TesvoV3\""},
      // $ and " are backslash-escaped inside the quotes, % doubled, then every backslash doubled.
      {"/opt/Tes$vo%1\"x", "\"/opt/Tes\\\\$vo%%1\\\\\"x\""},
      {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
      {"/opt/`tick`", "\"/opt/\\\\`tick\\\\`\""},
  };
  // Worked example: one backslash in the path is doubled inside the quotes, then doubled again for
  // the entry's string escaping, so it becomes four.
  for (const auto& c : cases) EXPECT_EQ(desktop_link::quoteExecArgument(c.program), c.exec) << c.program;

  std::string text = desktop_link::entryText(" Tes\tvo", "/opt/a\\b/TesvoV3", "icon");
  // In the Name value a leading space is written as \s and a tab as \t; Path only gets the
  // string-level escaping, so one backslash becomes two.
  EXPECT_NE(text.find("Name=\\sTes\\tvo\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/opt/a\\\\b\n"), std::string::npos) << text;
}

TEST(DesktopEntry, UnnamablePartEndsAtTheFirstNameThatIsNoUtf8) {
  const struct {
    const char *program, *part;
  } cases[] = {
      {"/opt/tesvo/TesvoV3", ""},
      {"/home/u/ソフト/TesvoV3", ""},
      {"/home/u/\x83\x5C\x83\x74\x83\x67/TesvoV3", "/home/u/\x83\x5C\x83\x74\x83\x67"},
      {"/home/u/caf\xE9/\x83\x5C/TesvoV3", "/home/u/caf\xE9"},
      {"/opt/tesvo/Tes\x83\x76", "/opt/tesvo/Tes\x83\x76"},
  };
  // The result is the path up to and including the first name that is not valid UTF-8. With
  // "caf\xE9" followed by a Shift-JIS name, it stops at "caf\xE9"; a bad file name gives the whole
  // path, and a path that is all UTF-8 gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(desktop_link::unnamablePart(c.program), c.part) << c.program;
}

// The entry is UTF-8 text: a path in other bytes would make one that the desktop refuses to start.
TEST_F(LinkFolders, AProgramPathThatIsNoUtf8GetsNoEntryAndTheUserIsTold) {
  setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
  // Entries from an earlier run are written to both folders first, so that the test can show a
  // refused path leaves them untouched.
  const std::string earlier = "[Desktop Entry]\nExec=\"/opt/old/TesvoV3\" %F\n";
  for (const std::string& dir : {home_ + "/Desktop", home_ + "/data/applications"}) {
    fs::create_directories(dir);
    writeBytes(dir + "/TesvoV3.desktop", earlier);
  }
  const std::string sjis = "\x83\x5C\x83\x74\x83\x67", latin1 = "caf\xE9";
  const struct {
    int where;
    std::string program, text;
  } cases[] = {
      {1, home_ + "/" + sjis + "/TesvoV3",
       "ﾌﾟﾛｸﾞﾗﾑの有るﾌｫﾙﾀﾞ名にUTF-8でない文字が有る為ｼｮｰﾄｶｯﾄを作成できません｡\n" + home_ +
           "/ソフト\nﾌｫﾙﾀﾞ名を付け直してから作成してください｡"},
      {2, home_ + "/" + latin1 + "/bin/TesvoV3",
       "ﾌﾟﾛｸﾞﾗﾑの有るﾌｫﾙﾀﾞ名にUTF-8でない文字が有る為ｼｮｰﾄｶｯﾄを作成できません｡\n" +
           cp932::pathText(home_ + "/" + latin1) + "\nﾌｫﾙﾀﾞ名を付け直してから作成してください｡"},
      {1, home_ + "/bin/" + sjis,
       "ﾌﾟﾛｸﾞﾗﾑのﾌｧｲﾙ名にUTF-8でない文字が有る為ｼｮｰﾄｶｯﾄを作成できません｡\n" + home_ +
           "/bin/ソフト\nﾌｧｲﾙ名を付け直してから作成してください｡"},
  };
  for (const auto& c : cases) {
    RecordingPrompts prompts(IDOK, true);
    EXPECT_FALSE(Utility.CreateShortcut(c.where, "TesvoV3", c.program)) << c.program;
    EXPECT_EQ(desktop_link::create(c.where, "TesvoV3", c.program), "") << c.program;
    // CreateShortcut and create are both called, yet exactly one prompt is recorded, so create
    // refuses without showing a message of its own.
    ASSERT_EQ(prompts.shown.size(), 1u) << c.program;
    EXPECT_EQ(prompts.shown[0].caption, "エラー");
    EXPECT_EQ(prompts.shown[0].text, c.text);
    EXPECT_EQ(readBytes(desktop_link::linkFolder(c.where) + "/TesvoV3.desktop"), earlier) << c.program;
  }
  // No stray or temporary files are left beside the earlier entries.
  EXPECT_EQ(filesIn(home_ + "/Desktop"), std::vector<std::string>{"TesvoV3.desktop"});
  EXPECT_EQ(filesIn(home_ + "/data/applications"), std::vector<std::string>{"TesvoV3.desktop"});

  // The same name in UTF-8 is written as any other, silently.
  RecordingPrompts prompts(IDOK, true);
  // The same folder name written in UTF-8 passes with no prompt, and the earlier desktop entry is
  // replaced.
  EXPECT_TRUE(Utility.CreateShortcut(1, "TesvoV3", home_ + "/ソフト/TesvoV3"));
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(readBytes(home_ + "/Desktop/TesvoV3.desktop"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=TesvoV3\n"
            "Exec=\"" + home_ + "/ソフト/TesvoV3\" %F\n"
            "Path=" + home_ + "/ソフト\n"
            "Icon=application-x-executable\n"
            "Terminal=false\n");
}

TEST_F(LinkFolders, UtilityLinksTheRunningProgram) {
  setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
  // Without a program path, CreateShortcut links the running executable and quotes it just as
  // quoteExecArgument does.
  EXPECT_TRUE(Utility.CreateShortcut(2, "TesMenu"));
  std::string text = readBytes(home_ + "/data/applications/TesMenu.desktop");
  EXPECT_NE(text.find("Exec=" + desktop_link::quoteExecArgument(executablePath()) + " %F\n"),
            std::string::npos);
  EXPECT_NE(text.find("Name=TesMenu\n"), std::string::npos);

  // With no name given, the desktop entry is written as TesvoV3.desktop.
  EXPECT_TRUE(Utility.CreateShortcut(1));
  EXPECT_TRUE(fs::exists(home_ + "/Desktop/TesvoV3.desktop"));
}

}  // namespace

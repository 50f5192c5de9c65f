// What the receive button and the command-line receive prepare: the target, the data folder, the
// title, the first log lines and the initial folder of the dialog.
#include "receive_test_support.h"
#include "util/cp932.h"

namespace {

TEST(ReceiveSetup, OspTargetWithOrWithoutTheSeparator) {
  struct Case {
    const char* folder;
    const char* target;
    const char* dataFolder;
  } cases[] = {
      {"/home/u/nc/", "/home/u/nc/osp_data.tmp", "/home/u/nc"},
      {"/home/u/nc", "/home/u/nc/osp_data.tmp", "/home/u/nc"},
      {"/", "/osp_data.tmp", "/"},
      {"C:\\NC\\", "C:\\NC\\osp_data.tmp", "C:\\NC"},
      {"C:\\", "C:\\osp_data.tmp", "C:\\"},
      {"/home/u/ソ", "/home/u/ソ/osp_data.tmp", "/home/u/ソ"},
  };
  TOptionValues options;
  options.TitleFileNameOnly = "Y";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(OspTargetFile(c.folder), c.target);
    for (int setNo : {11, 12}) {
      ReceiveTarget t = PrepareReceiveTarget(setNo, c.folder, options);
      EXPECT_EQ(t.TransferFile, c.target);
      EXPECT_EQ(t.DataFolder, std::optional<std::string>(c.dataFolder));
      EXPECT_EQ(t.SaveDialogFileName, c.target);
      EXPECT_EQ(t.TitleMode, 6);
      EXPECT_EQ(t.TitleFile, "osp_data.tmp");
      EXPECT_EQ(t.TitleFileNameOnly, "N");  // whatever the option says
      EXPECT_FALSE(t.TakeFilterIndex);
    }
  }
}

TEST(ReceiveSetup, OtherSetsReceiveIntoTheChosenFile) {
  TOptionValues options;
  options.TitleFileNameOnly = "Y";
  for (int setNo = 1; setNo <= 10; ++setNo) {
    ReceiveTarget t = PrepareReceiveTarget(setNo, "/home/u/a.nc", options);
    EXPECT_EQ(t.TransferFile, "/home/u/a.nc");
    EXPECT_FALSE(t.DataFolder.has_value());
    EXPECT_EQ(t.SaveDialogFileName, "/home/u/a.nc");
    EXPECT_EQ(t.TitleFile, "/home/u/a.nc");
    EXPECT_EQ(t.TitleFileNameOnly, "Y");
    EXPECT_TRUE(t.TakeFilterIndex);
  }
}

TEST(ReceiveSetup, FirstLogLines) {
  const LocalDateTime t{2026, 5, 6, 7, 8, 9};
  TTransferState s;
  s.LogText = "earlier";
  BeginReceiveLog(s, t, 12, PrepareReceiveTarget(12, "/data/nc/", TOptionValues{}));
  EXPECT_EQ(LogTexts(s.LogText, t),
            (std::vector<std::string>{"  受信", "  OSP専用で受信設定開始", "  受信ﾌｧｲﾙ名はNC装置から取得",
                                      "  受信ﾌｧｲﾙ保存先は/data/nc"}));
  BeginReceiveLog(s, t, 3, PrepareReceiveTarget(3, "/data/a.nc", TOptionValues{}));
  EXPECT_EQ(LogTexts(s.LogText, t),
            (std::vector<std::string>{"  受信", "  標準で受信設定開始", "  受信ﾌｧｲﾙ名は/data/a.nc"}));
}

// A folder or file named in Shift-JIS bytes (a Windows machine's) goes into the code page 932 log as
// those bytes, never as "?".
TEST(ReceiveSetup, LoggedNamesKeepTheirBytes) {
  const LocalDateTime t{2026, 5, 6, 7, 8, 9};
  const std::string sjis = "/data/\x83\x5C\x83\x74\x83\x67";  // ソフト
  TTransferState s;
  BeginReceiveLog(s, t, 12, PrepareReceiveTarget(12, sjis + "/", TOptionValues{}));
  EXPECT_NE(s.LogText.find(cp932::toCp932("  受信ﾌｧｲﾙ保存先は") + sjis + "\n"), std::string::npos);
  BeginReceiveLog(s, t, 3, PrepareReceiveTarget(3, sjis + "/caf\xE9.nc", TOptionValues{}));
  EXPECT_NE(s.LogText.find(cp932::toCp932("  受信ﾌｧｲﾙ名は") + sjis + "/caf\xE9.nc\n"), std::string::npos);
  BeginReceiveLog(s, t, 3, PrepareReceiveTarget(3, sjis + "/テスト.nc", TOptionValues{}));
  EXPECT_NE(s.LogText.find(cp932::toCp932("  受信ﾌｧｲﾙ名は") + sjis + "/\x83\x65\x83\x58\x83\x67.nc\n"),
            std::string::npos);
}

TEST(ReceiveSetup, ShiftOnlyAddsTheCloseRequest) {
  TTransferState s;
  TakeCloseRequest(s, false);
  EXPECT_FALSE(s.CloseAfterTransfer);
  TakeCloseRequest(s, true);
  EXPECT_TRUE(s.CloseAfterTransfer);
  TakeCloseRequest(s, false);  // a request from the command line stays
  EXPECT_TRUE(s.CloseAfterTransfer);
}

TEST(ReceiveSetup, DialogFolderFromTheSet) {
  const TWindowBounds main{100, 200, 400, 600};
  auto exists = [](const std::string& f) { return f == "/data/set"; };

  ReceiveDialogFolder none = ChooseReceiveDialogFolder("", "/data", main, exists);
  EXPECT_FALSE(none.InitialFolder.has_value());
  EXPECT_FALSE(none.Message.has_value());

  ReceiveDialogFolder found = ChooseReceiveDialogFolder("/data/set", "/data", main, exists);
  EXPECT_EQ(found.InitialFolder, std::optional<std::string>("/data/set"));
  EXPECT_FALSE(found.Message.has_value());

  ReceiveDialogFolder missing = ChooseReceiveDialogFolder("/gone", "/data", main, exists);
  EXPECT_EQ(missing.InitialFolder, std::optional<std::string>("/data"));
  ASSERT_TRUE(missing.Message.has_value());
  EXPECT_EQ(missing.Message->caption, "エラー");
  EXPECT_EQ(missing.Message->text, "設定ﾌｫﾙﾀﾞ\n/goneが見つかりません｡");
  EXPECT_EQ(missing.Message->buttons, PromptButtons::Yes);
  EXPECT_TRUE(missing.Message->placed);
  EXPECT_EQ(missing.Message->left, main.Left + 50);
  EXPECT_EQ(missing.Message->top, main.Top + 50);

  EXPECT_EQ(OspFolderBrowserCaption("/data"), "現ﾃﾞｨﾚｸﾄﾘ /data");
}

TEST(ReceiveSetup, FolderOfFile) {
  EXPECT_EQ(FolderOfFile("/a/b/c.nc"), "/a/b");
  EXPECT_EQ(FolderOfFile("/c.nc"), "/");
  EXPECT_EQ(FolderOfFile("c.nc"), "");
  EXPECT_EQ(JoinFolder("/a", "x"), "/a/x");
  EXPECT_EQ(JoinFolder("/", "x"), "/x");
  EXPECT_EQ(JoinFolder("", "x"), "x");
}

// The command line's receive, prepared as the idle step does it, runs into the folder's file.
TEST_F(ReceiveTest, CommandLineOspReceive) {
  std::filesystem::create_directories(dir + "/cl");
  ReceiveTarget t = PrepareReceiveTarget(11, dir + "/cl/", options);
  state.TransferFile = t.TransferFile;
  BeginReceiveLog(state, host.wallClock, 11, t);
  ReceiveResult r = Receive(NcCode::Iso, "$P1.MIN%\nG1\n%\n", 11);
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(state.TransferFile, dir + "/cl/P1.MIN");
  EXPECT_EQ(Log()[3], "  受信ﾌｧｲﾙ保存先は" + dir + "/cl");
}

// The port-switch dialog comes before the port is set up: meanwhile the line and port panels show
// nothing of the last transfer, and the receive's own once its port is open.
TEST_F(ReceiveTest, ThePortSwitchDialogSeesNoPanelsOfTheLastTransfer) {
  options.AutoPortSwitch = "Y";
  host.autoSelectAnswers = {std::string("1")};
  host.panels[3] = "ISO  : 9600, 1";
  host.panels[4] = "/dev/ttyS9";
  std::array<std::string, 7> seen;
  host.onAskAutoSelectNumber = [&] { seen = host.panels; };
  // After the switch's number and its 3 s pause.
  line.queueIncomingAt(host.clockMs + 3100, NcBytes(NcCode::Iso, "%\nG1\n%\n"));
  ReceiveResult r = procedure.ReceiveData(set, 1, options);
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(host.autoSelectAsked, 1);
  EXPECT_EQ(seen[3], "");
  EXPECT_EQ(seen[4], "");
  EXPECT_EQ(host.panels[4], engine.TransferParams.PortName);
  EXPECT_FALSE(host.panels[3].empty());
}

}  // namespace

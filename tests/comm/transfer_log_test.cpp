/*
 * Tests the transfer log end to end. It checks the date-time text and log lines in code page 932
 * that end in a bare line feed. It checks how TTransferState starts and extends its log and clears
 * its close request. It checks where log files go under TESVOV3_HOME, how they are saved whole,
 * how one is chosen for viewing and what a FIFO in place of a log does. It also checks which
 * controls work while a log is shown. The file fixture gives each test its own temporary home
 * folder, and prompts_ collects the prompts that would be shown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "comm/comm_log.h"
#include "comm/transfer_state.h"
#include "engine_test_support.h"
#include "support/fifo_in_place.h"
#include "util/cp932.h"

namespace fs = std::filesystem;

namespace {

// Month and day are padded to two digits, the hour is not, and minutes and seconds always have
// two.
TEST(LogLine, DateTimeText) {
  struct Case {
    LocalDateTime t;
    const char* text;
  } cases[] = {
      {{2026, 1, 5, 9, 3, 7}, "2026/01/05 9:03:07"},
      {{2026, 12, 31, 23, 59, 59}, "2026/12/31 23:59:59"},
      {{2027, 2, 1, 0, 0, 0}, "2027/02/01 0:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTimeText(c.t), c.text);
}

// The line is the date-time text, the given text converted from UTF-8 to code page 932, and the
// line feed kept without a carriage return.
TEST(LogLine, IsCodePage932WithABareLineFeed) {
  LocalDateTime t{2026, 3, 4, 10, 11, 12};
  EXPECT_EQ(LogLine(t, "  送信完了\n"), "2026/03/04 10:11:12  \x91\x97\x90\x4D\x8A\xAE\x97\xB9\n");
  EXPECT_EQ(LogLine(t, "  ﾌｨｰﾄﾞ出力\n"), "2026/03/04 10:11:12  \xCC\xA8\xB0\xC4\xDE\x8F\x6F\x97\xCD\n");
}

// BeginLog throws away what LogText held; AddLog appends, and LogTexts splits the text back into
// the messages without their time stamp.
TEST(TransferStateLog, BeginReplacesAndAddAppends) {
  TTransferState s;
  LocalDateTime t{2026, 3, 4, 10, 11, 12};
  s.LogText = "old";
  s.BeginLog(t, "  送信\n");
  s.AddLog(t, "  全ﾃﾞｰﾀを送信\n");
  EXPECT_EQ(LogTexts(s.LogText, t), (std::vector<std::string>{"  送信", "  全ﾃﾞｰﾀを送信"}));
}

// Consuming returns the flag and clears it, so a second call reports false.
TEST(TransferStateLog, EveryEndingClearsTheCloseRequest) {
  TTransferState s;
  s.CloseAfterTransfer = true;
  EXPECT_TRUE(s.ConsumeCloseAfterTransfer());
  EXPECT_FALSE(s.CloseAfterTransfer);
  EXPECT_FALSE(s.ConsumeCloseAfterTransfer());
}

class CommLogFiles : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's with a unique name and creates the folder; pointing TESVOV3_HOME
  // there puts every log path inside it.
  void SetUp() override {
    unsetenv("TESVOV3_PROMPTS");
    char tmpl[] = "/tmp/tesvo_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    setenv("TESVOV3_HOME", dir.c_str(), 1);
  }
  // The home variable is unset before the folder is removed, so no later test resolves paths into
  // a deleted folder.
  void TearDown() override {
    unsetenv("TESVOV3_HOME");
    fs::remove_all(dir);
  }
  // Reads in binary so every byte compares exactly as written.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string dir;
  // Records each prompt's caption and text, so tests can check a failure was reported.
  InstalledPrompts prompts_;
};

// Tags 1, 2 and 3 name the send, receive and DNC logs; any other tag gives an empty path.
TEST_F(CommLogFiles, NamesBesideTheProgram) {
  EXPECT_EQ(CommLogPath(1), dir + "/TesvoV3_S.log");
  EXPECT_EQ(CommLogPath(2), dir + "/TesvoV3_R.log");
  EXPECT_EQ(CommLogPath(3), dir + "/TesvoV3_D.log");
  EXPECT_EQ(CommLogPath(0), "");
  EXPECT_EQ(CommLogPath(4), "");
}

// Bytes are written unchanged, including ones that are no valid text, and each save replaces the
// file whole, so a shorter log leaves no tail of the longer one.
TEST_F(CommLogFiles, WrittenByteForByteAndReplacedWhole) {
  LocalDateTime t{2026, 3, 4, 10, 11, 12};
  TTransferState s;
  s.BeginLog(t, "  送信\n");
  s.AddLog(t, "  COM1 ﾎﾟｰﾄｵｰﾌﾟﾝ\n");
  std::string bytes = s.LogText + std::string("\x80\xFF\r", 3);  // no byte is ever translated
  ASSERT_TRUE(SaveCommLog(bytes, 1));
  EXPECT_EQ(Read(dir + "/TesvoV3_S.log"), bytes);

  ASSERT_TRUE(SaveCommLog("short\n", 1));
  EXPECT_EQ(Read(dir + "/TesvoV3_S.log"), "short\n");
  // Tags write to separate files; the file count shows no temporary file remains.
  ASSERT_TRUE(SaveCommLog("dnc\n", 3));
  EXPECT_EQ(Read(dir + "/TesvoV3_S.log"), "short\n");
  EXPECT_EQ(Read(dir + "/TesvoV3_D.log"), "dnc\n");
  // Nothing but the logs is left in the folder.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
  EXPECT_TRUE(prompts_.shown.empty());
}

// A directory at the log's path makes the save fail; it is reported once with the file name, and
// no regular file is left.
TEST_F(CommLogFiles, ALogThatCannotBeWrittenIsReportedAndFalse) {
  ASSERT_TRUE(SaveCommLog("before\n", 2));
  fs::remove(dir + "/TesvoV3_R.log");
  fs::create_directory(dir + "/TesvoV3_R.log");  // a directory stands where the file should go
  EXPECT_FALSE(SaveCommLog("after\n", 2));
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].caption, "エラー");
  EXPECT_NE(prompts_.shown[0].text.find("TesvoV3_R.log"), std::string::npos);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 0);  // no temporary file left behind
}

// For each tag the choice sets LogView to whether a log is shown, starting from the opposite value
// so the assignment is seen. A present log is returned converted to UTF-8, a missing one gives a
// message naming the log, and tag 4 goes back to the editor.
TEST_F(CommLogFiles, ViewerShowsTheLogOfTheTagOrSaysItIsMissing) {
  ASSERT_TRUE(SaveCommLog(cp932::toCp932("2026/03/04 10:11:12  受信\n"), 2));
  struct Case {
    int tag;
    LogViewChoice::Action action;
    bool logView;
    const char* message;
  } cases[] = {
      {1, LogViewChoice::Action::MissingLog, false, "送信ﾛｸﾞﾌｧｲﾙが見つかりません｡"},
      {2, LogViewChoice::Action::ShowLog, true, ""},
      {3, LogViewChoice::Action::MissingLog, false, "DNC送信ﾛｸﾞﾌｧｲﾙが見つかりません｡"},
      {4, LogViewChoice::Action::ReturnToEditor, false, ""},
  };
  for (const Case& c : cases) {
    TTransferState s;
    s.LogView = !c.logView;
    LogViewChoice v = ChooseCommLog(s, c.tag);
    EXPECT_EQ(v.action, c.action) << c.tag;
    EXPECT_EQ(s.LogView, c.logView) << c.tag;
    EXPECT_EQ(v.message, c.message) << c.tag;
    if (c.action == LogViewChoice::Action::ShowLog) {
      EXPECT_EQ(v.textUtf8, "2026/03/04 10:11:12  受信\n");
    }
  }
  // Once the receive log is gone, tag 2 reports it missing too.
  fs::remove(dir + "/TesvoV3_R.log");
  TTransferState s;
  EXPECT_EQ(ChooseCommLog(s, 2).message, "受信ﾛｸﾞﾌｧｲﾙが見つかりません｡");
}

// A FIFO in place of a log is no log to show, and is not waited on.
TEST_F(CommLogFiles, AFifoInPlaceOfALogIsMissing) {
  const std::string log = dir + "/TesvoV3_S.log";
  ASSERT_TRUE(makeFifo(log));
  TTransferState s;
  LogViewChoice v;
  EXPECT_TRUE(returnsWithoutAWriter(log, [&] { v = ChooseCommLog(s, 1); }));
  EXPECT_EQ(v.action, LogViewChoice::Action::MissingLog);
  EXPECT_EQ(v.message, "送信ﾛｸﾞﾌｧｲﾙが見つかりません｡");
}

// Nor is a FIFO replaced by a log: the save is reported as for a folder there.
TEST_F(CommLogFiles, AFifoInPlaceOfALogIsNotReplaced) {
  const std::string log = dir + "/TesvoV3_R.log";
  ASSERT_TRUE(makeFifo(log));
  bool saved = true;
  EXPECT_TRUE(returnsWithoutAWriter(log, [&] { saved = SaveCommLog("log\n", 2); }));
  EXPECT_FALSE(saved);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_NE(prompts_.shown[0].text.find("TesvoV3_R.log"), std::string::npos);
  EXPECT_TRUE(isFifo(log));
}

// LogView switches all three answers: the log menu works under the lock, the lock stops showing
// the transfer view and transfer buttons are ignored.
TEST(LogViewLock, TheLogMenuStaysUsableWhileALogIsShown) {
  TTransferState s;
  EXPECT_FALSE(LogMenuUsableWhileLocked(s));
  EXPECT_TRUE(LockShowsTransferView(s));
  EXPECT_FALSE(TransferButtonsIgnored(s));
  s.LogView = true;
  EXPECT_TRUE(LogMenuUsableWhileLocked(s));
  EXPECT_FALSE(LockShowsTransferView(s));
  EXPECT_TRUE(TransferButtonsIgnored(s));
}

}  // namespace

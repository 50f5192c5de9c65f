// The send button's decisions, the first log lines, the finishing timer and its mail notice.
#include <gtest/gtest.h>

#include "comm/send_command.h"
#include "send_test_support.h"
#include "util/cp932.h"

namespace {

// kEnd is the time the mail body prints as "終了 2026/12/14 10:00:01"; kStart is the time each log
// here begins with.
const LocalDateTime kStart{2026, 12, 14, 9, 5, 7};
const LocalDateTime kEnd{2026, 12, 14, 10, 0, 1};

// Mode 2 turns repeat on and restarts the count at 1 whatever it held (5 here), giving the label
// "送信:001"; mode 1 clears both the mode and the count and gives an empty label.
TEST(SendButton, RepeatButtonStartsTheCountAtOne) {
  TTransferState s;
  s.RepeatCount = 5;
  EXPECT_EQ(SetUpRepeat(s, 2), "送信:001");
  EXPECT_TRUE(s.RepeatMode);
  EXPECT_EQ(s.RepeatCount, 1);
  EXPECT_EQ(SetUpRepeat(s, 1), "");
  EXPECT_FALSE(s.RepeatMode);
  EXPECT_EQ(s.RepeatCount, 0);
}

// The pending receive is dropped on every call, but CloseAfterTransfer is only ever raised: a
// false shift never clears a close that was already asked for.
TEST(SendButton, LockDropsAPendingReceiveAndTakesShift) {
  TTransferState s;
  s.ReceivedPending = true;
  TakeSendLock(s, false);
  EXPECT_FALSE(s.ReceivedPending);
  EXPECT_FALSE(s.CloseAfterTransfer);
  TakeSendLock(s, true);
  EXPECT_TRUE(s.CloseAfterTransfer);
  TakeSendLock(s, false);  // a request of the command line stays
  EXPECT_TRUE(s.CloseAfterTransfer);
}

// SendDnc 1 wins over the selection option; otherwise only "N" gives a whole send, and any other
// SelectSend, the empty one included, gives the selection.
TEST(SendButton, Mode) {
  struct Case {
    int dnc;
    const char* selectSend;
    SendMode mode;
  } cases[] = {
      {1, "Y", SendMode::Dnc},     {1, "N", SendMode::Dnc},          {0, "N", SendMode::Whole},
      {0, "Y", SendMode::Selection}, {0, "", SendMode::Selection},
  };
  for (const Case& c : cases) {
    TCommSetting set;
    TOptionValues o;
    set.SendDnc = c.dnc;
    o.SelectSend = c.selectSend;
    EXPECT_EQ(ChooseSendMode(set, o), c.mode) << c.dnc << c.selectSend;
  }
}

// Extraction needs the index either complete or not built automatically, plus a start; with
// neither flag the answer is StillRunning even without a start, and only a finished index without
// a start gives NoPrograms.
TEST(SendButton, DncIndexCheck) {
  struct Case {
    bool complete, noAuto, hasStart;
    DncIndexCheck result;
  } cases[] = {
      {true, false, true, DncIndexCheck::Extract},
      {false, true, true, DncIndexCheck::Extract},
      {false, false, true, DncIndexCheck::StillRunning},
      {false, false, false, DncIndexCheck::StillRunning},
      {true, false, false, DncIndexCheck::NoPrograms},
      {false, true, false, DncIndexCheck::NoPrograms},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckDncIndex(c.complete, c.noAuto, c.hasStart), c.result) << c.complete << c.noAuto << c.hasStart;
}

// The log starts afresh: "old" must be gone, leaving exactly three lines; only the selection's
// first line reads 通信 instead of 送信.
TEST(SendButton, FirstLogLinesOfEachMode) {
  struct Case {
    SendMode mode;
    std::vector<std::string> lines;
  } cases[] = {
      {SendMode::Whole, {"  送信", "  全ﾃﾞｰﾀを送信", "  送信ﾌｧｲﾙ名は/d/あ.nc"}},
      {SendMode::Dnc, {"  送信", "  DNC送信", "  送信ﾌｧｲﾙ名は/d/あ.nc"}},
      {SendMode::Selection, {"  通信", "  ﾌﾟﾛｸﾞﾗﾑ番号選択で送信", "  送信ﾌｧｲﾙ名は/d/あ.nc"}},
  };
  for (const Case& c : cases) {
    TTransferState s;
    s.LogText = "old";
    BeginSendLog(s, kStart, c.mode, "/d/あ.nc");
    EXPECT_EQ(LogTexts(s.LogText, kStart), c.lines);
  }
}

// The log is code page 932 text: a name from a Windows machine belongs there as its own bytes, a
// UTF-8 name converted, whatever the folder around it is.
TEST(SendButton, TheLoggedFileNameKeepsEachNamesBytes) {
  const std::string sjisFolder = "/d/\x83\x5C\x83\x74\x83\x67";  // ソフト
  struct Case {
    std::string path, logged;
  } cases[] = {
      {"/d/あ.nc", "/d/\x82\xA0.nc"},
      {"/d/\x83\x65\x83\x58\x83\x67.nc", "/d/\x83\x65\x83\x58\x83\x67.nc"},  // テスト.nc
      {sjisFolder + "/ソ表.nc", sjisFolder + "/\x83\x5C\x95\x5C.nc"},
      {"/d/caf\xE9.nc", "/d/caf\xE9.nc"},
      {"/d/ソフト/\xED\x40.nc", "/d/\x83\x5C\x83\x74\x83\x67/\xED\x40.nc"},
  };
  for (const Case& c : cases) {
    TTransferState s;
    BeginSendLog(s, kStart, SendMode::Dnc, c.path);
    // The expected line is built in code page 932, so the log's bytes are compared; a failure
    // shows the path's code points, since raw Shift-JIS bytes print unreadably.
    const std::string line = cp932::toCp932("  送信ﾌｧｲﾙ名は") + c.logged + "\n";
    EXPECT_NE(s.LogText.find(line), std::string::npos) << cp932::codePointsText(cp932::pathText(c.path));
  }
}

// ---------------------------------------------------------------- mail notice

TEST(MailNotice, SentOnlyWhenAllFourHold) {
  // Each case breaks one condition: notify must be exactly "Y" (lowercase fails), the address
  // needs "@", the send must be prepared, and the address must be expressible in code page 932.
  struct Case {
    const char* notify;
    const char* address;
    bool prepared;
    bool mailed;
  } cases[] = {
      {"Y", "nc@example.jp", true, true},  {"N", "nc@example.jp", true, false},
      {"Y", "", true, false},              {"Y", "nc.example.jp", true, false},
      {"Y", "nc@example.jp", false, false}, {"y", "nc@example.jp", true, false},
      // not to the address that "?" in place of the character would make
      {"Y", "café@example.jp", true, false}, {"Y", "nc〜1@example.jp", true, false},
  };
  for (const Case& c : cases) {
    TCommSetting set;
    set.MailNotify = c.notify;
    set.MailAddress = c.address;
    set.MailSubject = "送信結果";
    TTransferState s;
    s.SendPrepared = c.prepared;
    EXPECT_EQ(MailNoticeFor(set, s, kEnd).has_value(), c.mailed) << c.notify << c.address << c.prepared;
  }
}

// The body is StartTimeText followed by "終了 " and the end time, then one outcome line picked by
// EndedNormally; the subject comes out in code page 932.
TEST(MailNotice, BodyTellsStartEndAndOutcome) {
  TCommSetting set;
  set.MailNotify = "Y";
  set.MailAddress = "nc@example.jp";
  set.MailSubject = "送信結果";
  TTransferState s;
  s.SendPrepared = true;
  s.StartTimeText = "開始 2026/12/14 9:05:07\n";
  // Both passes reuse one state, so MailNoticeFor must leave SendPrepared as it found it, or the
  // second ASSERT_TRUE would fail.
  for (bool normally : {true, false}) {
    s.EndedNormally = normally;
    std::optional<MailNotice> m = MailNoticeFor(set, s, kEnd);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->address, "nc@example.jp");
    EXPECT_EQ(m->subject, cp932::toCp932("送信結果"));
    EXPECT_EQ(cp932::toUtf8(m->body), std::string("開始 2026/12/14 9:05:07\n終了 2026/12/14 10:00:01") +
                                          (normally ? "\n送信無事完了しました｡" : "\n送信中断しました｡"));
  }
}

// ---------------------------------------------------------------- finishing timer

TEST(Finishing, BranchesAndEndsTheTransfersState) {
  // One options object serves every case; each field that matters is reset per case, so no case
  // leans on the one before.
  TCommSetting set;
  set.MailNotify = "Y";
  set.MailAddress = "nc@example.jp";
  TOptionValues o;
  struct Case {
    bool receivedPending;
    const char* split;
    const char* select;
    int dnc;
  } cases[] = {{false, "N", "N", 0}, {false, "Y", "Y", 1}, {true, "Y", "N", 0}, {true, "N", "Y", 1}};
  // Expected plan: a pending receive is loaded and split only with "Y", and replaces the mail; the
  // selection dialog closes on "Y" even in DNC; the progress bar goes unless SendDnc is 1; Active
  // and SendPrepared end false every time.
  for (const Case& c : cases) {
    TTransferState s;
    s.ReceivedPending = c.receivedPending;
    s.SendPrepared = true;
    s.Active = true;
    o.SplitReceived = c.split;
    o.SelectSend = c.select;
    set.SendDnc = c.dnc;
    FinishingPlan plan = PlanFinishing(s, o, set, kEnd);
    EXPECT_EQ(plan.loadReceivedFile, c.receivedPending);
    EXPECT_EQ(plan.splitReceived, c.receivedPending && std::string(c.split) == "Y");
    EXPECT_EQ(plan.mail.has_value(), !c.receivedPending);
    EXPECT_EQ(plan.closeSelectionDialog, std::string(c.select) == "Y");
    EXPECT_EQ(plan.dropProgressBar, c.dnc != 1);
    EXPECT_FALSE(s.Active);
    EXPECT_FALSE(s.SendPrepared);
  }
}

// The first call clears SendPrepared, so the second finds nothing prepared and plans no mail.
TEST(Finishing, ASecondFinishingWithoutASendMailsNothing) {
  // The selection dialog's cancel runs the finishing timer without any send.
  TCommSetting set;
  set.MailNotify = "Y";
  set.MailAddress = "nc@example.jp";
  TOptionValues o;
  TTransferState s;
  s.SendPrepared = true;
  EXPECT_TRUE(PlanFinishing(s, o, set, kEnd).mail);
  EXPECT_FALSE(PlanFinishing(s, o, set, kEnd).mail);
}

// After the first finishing, a send refused at its start question still plans a mail, but
// StartTimeText holds no earlier start: the body begins at the end line.
TEST_F(SendTest, MailOfAStoppedSendNeverCarriesAnEarlierStart) {
  set.MailNotify = "Y";
  set.MailAddress = "nc@example.jp";
  SetText("G1");
  Send();
  ASSERT_EQ(state.StartTimeText, "開始 2026/12/14 9:05:07\n");
  PlanFinishing(state, options, set, kEnd);
  // The next send stops at its start question, before any data.
  prompts_.answer = IDNO;
  host.wallClock = kEnd;
  Send();
  std::optional<MailNotice> m = PlanFinishing(state, options, set, kEnd).mail;
  ASSERT_TRUE(m);
  EXPECT_EQ(cp932::toUtf8(m->body), "終了 2026/12/14 10:00:01\n送信中断しました｡");
}

// Unlike a send stopped at its question, one whose port would not open leads to no mail at all.
TEST_F(SendTest, SendThatFailedAtThePortMailsNothing) {
  set.MailNotify = "Y";
  set.MailAddress = "nc@example.jp";
  line.setOpenFails(true);
  SetText("G1");
  Send();
  EXPECT_FALSE(PlanFinishing(state, options, set, kEnd).mail);
}

}  // namespace

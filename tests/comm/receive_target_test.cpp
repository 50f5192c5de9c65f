// What a receive does to its target file: an existing file keeps its content until received data
// replaces it, the chunks go to a file beside it as they arrive, a failed write keeps whole lines
// only, a receive that brings part of a program never replaces an existing file, and a line that
// goes away ends the receive instead of waiting for ever.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "comm/receive_file.h"
#include "receive_test_support.h"
#include "support/file_size_limit.h"
#include "support/ordinary_user.h"
#include "support/temp_folder.h"
#include "util/atomic_file.h"
#include "util/file_name.h"
#include "util/regular_file.h"

namespace {

const std::string kOld = "O9999(KEEP ME)\r\nG00X0\r\nM30\r\n";

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "N" + std::to_string(10000 + i) + "G01X551.Y563.F100.\n";
  return s;
}

// What the receive makes of Lines(n).
std::string StoredLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "N" + std::to_string(10000 + i) + " G01 X551. Y563. F100.\r\n";
  return s;
}
const size_t kStoredLineBytes = StoredLines(1).size();

class ReceiveTargetTest : public ReceiveTest {
 protected:
  // Files beside the target other than the target itself and the program's folder.
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if (n != "received.nc" && n != "home") names.push_back(n);
    }
    return names;
  }
  std::string Kept() const { return state.TransferFile + ".incomplete"; }
  // A receive that stopped short: a new target holds the part that came; an existing one keeps its
  // old program, the part is beside it, and the message and the log name that file.
  void ExpectPartKept(bool existed, const std::string& part) {
    if (!existed) {
      EXPECT_EQ(Target(), part);
      EXPECT_TRUE(Others().empty());
      EXPECT_TRUE(Logged("  途中までの受信ﾃﾞｰﾀを" + state.TransferFile + "に保存 ﾌﾟﾛｸﾞﾗﾑは不完全"));
      ASSERT_FALSE(prompts_.shown.empty());
      EXPECT_NE(prompts_.shown[0].text.find("不完全です｡\n次のﾌｧｲﾙに保存しました｡\n" + state.TransferFile),
                std::string::npos)
          << prompts_.shown[0].text;
      return;
    }
    EXPECT_EQ(Target(), kOld);
    EXPECT_EQ(ReadWholeFile(Kept()), part);
    EXPECT_EQ(Others(), std::vector<std::string>{"received.nc.incomplete"});
    ASSERT_FALSE(prompts_.shown.empty());
    EXPECT_NE(prompts_.shown[0].text.find("元のﾌｧｲﾙは変更していません｡"), std::string::npos);
    EXPECT_NE(prompts_.shown[0].text.find("\n" + Kept()), std::string::npos) << prompts_.shown[0].text;
    EXPECT_TRUE(Logged("  途中までの受信ﾃﾞｰﾀを" + Kept() + "に保存 元のﾌｧｲﾙは変更なし"));
  }
  // A receive whose line is pulled once lines have come (the rest of the bytes are still read).
  ReceiveResult ReceiveUntilHangUp(size_t lines, const std::string& bytes) {
    onPump = [this, lines](int) {
      if (view.lines.size() >= lines) line.setHangUp(true);
    };
    ReceiveResult r = Receive(NcCode::Iso, bytes);
    line.setHangUp(false);
    return r;
  }
  void Reset(bool existed) {
    std::filesystem::remove(state.TransferFile);
    std::filesystem::remove(Kept());
    if (existed) writeBytes(state.TransferFile, kOld);
    prompts_.shown.clear();
    state.BeginLog(host.wallClock, "  受信\n");
  }
};

// Endings that keep nothing leave an existing target byte for byte.
TEST_F(ReceiveTargetTest, AnExistingTargetSurvivesAReceiveThatKeepsNothing) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string stream;
    ReceiveEnding ending;
  };
  const Case cases[] = {
      {"port fails", [&] { line.setOpenFails(true); }, "", ReceiveEnding::Aborted},
      {"abort before the start", [&] { onPump = [&](int) { if (host.clockMs >= 50) state.AbortRequested = true; }; },
       "", ReceiveEnding::Aborted},
      // 2,500 lines: two chunks were written before the abort.
      {"abort during the data", [&] { onPump = [&](int) { if (host.clockMs >= 50) state.AbortRequested = true; }; },
       "%\n" + Lines(2500), ReceiveEnding::Aborted},
      {"line gone before the start", [&] { line.setHangUp(true); }, "", ReceiveEnding::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(state.TransferFile, kOld);
    line.setOpenFails(false);
    line.setHangUp(false);
    onPump = nullptr;
    c.arrange();
    ReceiveResult r = Receive(NcCode::Iso, c.stream);
    EXPECT_EQ(r.Ending, c.ending);
    EXPECT_EQ(Target(), kOld);
    EXPECT_TRUE(Others().empty());
  }
}

// The 1,000-line chunks reach the disk as they arrive, beside the target; the target is replaced
// when the receive ends normally.
TEST_F(ReceiveTargetTest, ChunksGoBesideTheTargetUntilTheNormalEnd) {
  writeBytes(state.TransferFile, kOld);
  std::vector<std::string> during;
  std::vector<std::string> targetDuring;
  view.onClear = [&] {
    for (const std::string& n : Others()) {
      long pid = 0;
      std::string forName;
      if (isOurTempFileName(n, &pid, &forName) && forName == "received.nc") during.push_back(ReadWholeFile(dir + "/" + n));
    }
    targetDuring.push_back(Target());
  };
  ReceiveResult r = Receive(NcCode::Iso, "%\n" + Lines(1500) + "%\n");
  ASSERT_EQ(r.Ending, ReceiveEnding::Normal);
  std::string all;
  for (int i = 0; i < 1500; ++i) all += "N" + std::to_string(10000 + i) + " G01 X551. Y563. F100.\r\n";
  EXPECT_EQ(Target(), all);
  // Clears: the start's, after the chunk, and after the end has replaced the target.
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0], "");
  EXPECT_EQ(during[1], all.substr(0, all.size() / 1500 * 1000));
  ASSERT_EQ(targetDuring.size(), 3u);
  EXPECT_EQ(targetDuring[0], kOld);
  EXPECT_EQ(targetDuring[1], kOld);
  EXPECT_EQ(targetDuring[2], all);
  EXPECT_TRUE(Others().empty());
}

// A receive that the operator stops with the keep option replaces the target with what came.
TEST_F(ReceiveTargetTest, AKeptAbortReplacesTheTarget) {
  writeBytes(state.TransferFile, kOld);
  options.KeepAbortedReceive = "Y";
  onPump = [&](int) { if (host.clockMs >= 50) state.AbortRequested = true; };
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1\nG1\nG2");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(Target(), "O1\r\nG1\r\n");
}

// A write that stops part-way (a full disk) keeps the whole lines that it wrote, never the start
// of a cut one.
TEST_F(ReceiveTargetTest, AnAppendThatStopsPartWayKeepsItsWholeLines) {
  const std::string before = "O1\r\n";
  const std::string chunk = "G01 X1.\r\nG01 X2.\r\nG01 X3.\r\n";
  const size_t line = 9;
  struct Case {
    size_t room;  // bytes of the chunk that fit
    size_t kept;  // bytes of the chunk that stay
  } cases[] = {{4, 0}, {line, line}, {line + 8, line}, {2 * line + 1, 2 * line}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    ReceiveFile file;
    ASSERT_TRUE(file.Begin(dir + "/part.nc"));
    ASSERT_TRUE(file.Append(before));
    std::string error;
    {
      FileSizeLimit limit(before.size() + c.room);
      EXPECT_FALSE(file.Append(chunk, &error));
    }
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(file.Size(), before.size() + c.kept);
    EXPECT_EQ(ReadWholeFile(file.TempPath()), before + chunk.substr(0, c.kept));
    file.Discard();
  }
}

// The disk fills up in the middle of a line: the kept data ends at the last whole line that fitted,
// the message says that the program is incomplete, and the editor keeps every received line as a
// new document, so that the whole program can still be saved elsewhere.
TEST_F(ReceiveTargetTest, AFullDiskKeepsWholeLinesAndSaysSo) {
  struct Case {
    int lines;     // sent
    int room;      // whole lines that fit, with half of the next
    int received;  // lines received when the append failed
  } cases[] = {{300, 200, 300}, {2500, 1500, 2000}};   // the end's append; the second chunk's
  for (const Case& c : cases) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(std::to_string(c.lines) + (existed ? " existing" : " new"));
      Reset(existed);
      view = FakeReceiveView{};
      ReceiveResult r;
      {
        FileSizeLimit limit(kStoredLineBytes * c.room + kStoredLineBytes / 2);
        r = Receive(NcCode::Iso, "%\n" + Lines(c.lines) + "%\n");
      }
      EXPECT_EQ(r.Ending, ReceiveEnding::Error);
      EXPECT_EQ(r.Cause, ReceiveCause::FileFailed);
      ASSERT_EQ(prompts_.shown.size(), 1u);
      const std::string& message = prompts_.shown[0].text;
      EXPECT_NE(message.find("不完全"), std::string::npos) << message;
      ExpectPartKept(existed, StoredLines(c.room));
      EXPECT_EQ(view.unsavedKeeps, 1);
      EXPECT_TRUE(view.unsavedText == StoredLines(c.received)) << view.unsavedText.size();
      EXPECT_EQ(view.newDocumentsBeforeKeep, 1);
      EXPECT_NE(message.find("\n受信した全ての行は名前の無い新規文書として編集画面に残しています｡\n"
                             "別の名前で保存して下さい｡"),
                std::string::npos)
          << message;
      EXPECT_FALSE(state.ReceivedPending);
    }
  }
}

// The NC's side goes away in the middle of a line: the receive ends by itself with its error ending
// and a log line, keeps the whole lines, and an unattended run closes.
TEST_F(ReceiveTargetTest, AVanishedNcEndsTheReceive) {
  for (bool close : {false, true}) {
    const bool existed = !close;
    SCOPED_TRACE(close);
    Reset(existed);
    state.CloseAfterTransfer = close;
    host.closeProgramCalls = 0;
    host.endings.clear();
    ReceiveResult r = ReceiveUntilHangUp(2, "%\nO1\nG1X1.\nG1X2");
    EXPECT_EQ(r.Ending, ReceiveEnding::Error);
    EXPECT_EQ(r.Cause, ReceiveCause::LineFailed);
    EXPECT_LT(host.clockMs, kWatchdogMs);
    EXPECT_TRUE(Logged("  NC機との回線が切断された為中止"));
    EXPECT_TRUE(Logged("  受信中にｴﾗｰが発生した為に中止"));
    ExpectPartKept(existed, "O1\r\nG1 X1.\r\n");
    EXPECT_EQ(view.unsavedKeeps, 0);
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(host.closeProgramCalls, close ? 1 : 0);
    EXPECT_EQ(host.endings, std::vector<bool>{false});
    EXPECT_EQ(r.CloseRequested, close);
    EXPECT_FALSE(state.CloseAfterTransfer);
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_NE(prompts_.shown[0].text.find("不完全"), std::string::npos);
    EXPECT_EQ(ReceiveLogFile(), state.LogText);
  }
}

// The NC's data stops on a byte that is no NC character, a damaged EIA byte or the NC's CAN: the
// receive is cut short like one whose line went away. The whole lines kept, the unfinished one
// dropped, the log and the message say why (the byte in hex as it came, the line as the NC sent it,
// its start line being the first), no DC4 goes to the NC and an unattended run closes.
TEST_F(ReceiveTargetTest, AStrayByteOrTheNcsCancelCutsTheReceiveShort) {
  struct Case {
    const char* what;
    int code;
    std::string stream;
    ReceiveCause cause;
    const char* logLine;
    const char* head;   // the message's first line
    const char* part;   // the whole lines that came
  };
  const std::string program = "%\nO1000(TEST)\nG01X10.Y-5.\n";
  const std::string rest = "X20.\nG01X30.\nM30\n%\n";
  const Case cases[] = {
      {"ISO, a Shift-JIS byte", 3, IsoBytes(program + "G01") + "\x87" + IsoBytes(rest),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0x87)を受信した為中止 (4行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x87)を受信しました｡(4行目 ｢G01｣の後)", "O1000(TEST)\r\nG01 X10. Y-5.\r\n"},
      {"automatic, a lower-case letter in a comment", 0, IsoBytes("%\nO1(Ab)\nG1\n%\n"),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0xE2)を受信した為中止 (2行目)",
       "NC機より予期しないﾊﾞｲﾄ(0xE2)を受信しました｡(2行目 ｢O1(A｣の後)", ""},
      {"automatic, a tab", 0, IsoBytes("%\nO1\nG0\tX1\n%\n"), ReceiveCause::InvalidCharacter,
       "  NC機より予期しないﾊﾞｲﾄ(0x09)を受信した為中止 (3行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x09)を受信しました｡(3行目 ｢G0｣の後)", "O1\r\n"},
      {"EIA, at the start of a line", 2, EiaBytes("%\nO10\nG1\n") + "\x05" + EiaBytes("X1\n%\n"),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0x05)を受信した為中止 (4行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x05)を受信しました｡(4行目の先頭)", "O10\r\nG1\r\n"},
      // Every EIA code has odd parity: a byte with an even number of one bits was damaged on the way.
      {"EIA, a damaged byte in a line", 2, EiaBytes(program + "G01") + "\x87" + EiaBytes(rest),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0x87)を受信した為中止 (4行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x87)を受信しました｡(4行目 ｢G01｣の後)", "O1000(TEST)\r\nG01 X10. Y-5.\r\n"},
      {"EIA, a digit with a bit lost", 2, EiaBytes(program + "G01X") + "\x03" + EiaBytes("0." + rest),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0x03)を受信した為中止 (4行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x03)を受信しました｡(4行目 ｢G01 X｣の後)", "O1000(TEST)\r\nG01 X10. Y-5.\r\n"},
      // The NC's XOFF 0x93 and XON 0x11 have even parity: in EIA a "3" and a "1" with a hole too many.
      {"EIA, a 3 damaged into the pause byte", 2, EiaBytes(program + "G01X") + "\x93" + EiaBytes("." + rest),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0x93)を受信した為中止 (4行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x93)を受信しました｡(4行目 ｢G01 X｣の後)", "O1000(TEST)\r\nG01 X10. Y-5.\r\n"},
      {"automatic, a 1 damaged into DC1", 0, EiaBytes(program + "G01X") + "\x11" + EiaBytes("0." + rest),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0x11)を受信した為中止 (4行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x11)を受信しました｡(4行目 ｢G01 X｣の後)", "O1000(TEST)\r\nG01 X10. Y-5.\r\n"},
      {"EIA, a damaged byte at the start of a line", 2, EiaBytes(program) + "\x6A" + EiaBytes(rest),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0x6A)を受信した為中止 (4行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x6A)を受信しました｡(4行目の先頭)", "O1000(TEST)\r\nG01 X10. Y-5.\r\n"},
      {"automatic, a damaged byte just after EIA was detected", 0, EiaBytes("%") + "\x87" + EiaBytes("\nO1\nG1\n%\n"),
       ReceiveCause::InvalidCharacter, "  NC機より予期しないﾊﾞｲﾄ(0x87)を受信した為中止 (1行目)",
       "NC機より予期しないﾊﾞｲﾄ(0x87)を受信しました｡(1行目 ｢%｣の後)", ""},
      {"the NC's CAN", 0, IsoBytes(program + "G01X20.") + "\x18" + IsoBytes(rest), ReceiveCause::NcCancel,
       "  NC機より中止(CAN)信号を受信した為中止", "NC機より中止(CAN)信号を受信しました｡",
       "O1000(TEST)\r\nG01 X10. Y-5.\r\n"},
  };
  for (const Case& c : cases) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (existed ? ", existing" : ", new"));
      Reset(existed);
      set.ReadCode = c.code;
      state.CloseAfterTransfer = existed;
      host.closeProgramCalls = 0;
      host.endings.clear();
      line.clearWritten();
      ReceiveResult r = Receive(c.stream);
      EXPECT_EQ(r.Ending, ReceiveEnding::Error);
      EXPECT_EQ(r.Cause, c.cause);
      ASSERT_EQ(prompts_.shown.size(), 1u);
      const std::string& message = prompts_.shown[0].text;
      EXPECT_EQ(message.rfind(std::string(c.head) + "\n", 0), 0u) << message;
      if (*c.part != 0) {
        ExpectPartKept(existed, c.part);
      } else {
        // Nothing whole came: nothing is kept.
        if (existed) {
          EXPECT_EQ(Target(), kOld);
        }
        EXPECT_EQ(TargetExists(), existed);
        EXPECT_TRUE(Others().empty());
        EXPECT_EQ(message, std::string(c.head) + "\n受信ﾃﾞｰﾀは保存していません｡");
      }
      EXPECT_TRUE(Logged(c.logLine));
      EXPECT_TRUE(Logged("  受信中にｴﾗｰが発生した為に中止"));
      EXPECT_FALSE(Logged("  受信完了"));
      EXPECT_FALSE(Logged("  NC機より完了（中止）信号を受信した為終了"));
      EXPECT_EQ(ReceiveLogFile(), state.LogText);
      EXPECT_EQ(line.written(), "");
      EXPECT_FALSE(line.isOpen());
      EXPECT_EQ(host.endings, std::vector<bool>{false});
      EXPECT_FALSE(state.ReceivedPending);
      EXPECT_EQ(host.closeProgramCalls, existed ? 1 : 0);
      EXPECT_EQ(r.CloseRequested, existed);
    }
  }
}

// What a tape reader passes over is passed over: the EIA codes with odd parity that stand for no
// character (tab, delete). ISO has no parity check: an NC that sends ISO without its parity bit is
// read.
TEST_F(ReceiveTargetTest, NoCharacterEiaCodesAndIsoWithoutParityAreRead) {
  struct Case {
    const char* what;
    int code;
    std::string stream;
  } cases[] = {
      {"EIA", 2, EiaBytes("%\nO1\nG01") + "\x3E" + EiaBytes("X20.") + "\x7F" + EiaBytes("\n%\n")},
      {"automatic, EIA", 0, EiaBytes("%\nO1\nG01") + "\x3E" + EiaBytes("X20.") + "\x7F" + EiaBytes("\n%\n")},
      {"ISO without parity", 3, "%\nO1\nG01X20.\n%\n"},
  };
  for (const Case& c : cases) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (existed ? ", existing" : ", new"));
      Reset(existed);
      set.ReadCode = c.code;
      ReceiveResult r = Receive(c.stream);
      EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
      EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
      EXPECT_EQ(Target(), "O1\r\nG01 X20.\r\n");
      EXPECT_TRUE(Others().empty());
      EXPECT_TRUE(prompts_.shown.empty());
    }
  }
}

// DC4 stays the NC's normal end, and a CAN before the start character is dropped like any byte
// that does not start the data.
TEST_F(ReceiveTargetTest, Dc4EndsNormallyAndCanBeforeTheStartIsDropped) {
  Reset(true);
  ReceiveResult r = Receive(std::string("\x18") + IsoBytes("%\nO1\nG1\n") + "\x14");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(r.Cause, ReceiveCause::NcEndSignal);
  EXPECT_EQ(Target(), "O1\r\nG1\r\n");
  EXPECT_TRUE(Others().empty());
  EXPECT_TRUE(Logged("  NC機より完了（中止）信号を受信した為終了"));
  EXPECT_TRUE(prompts_.shown.empty());
}

// An earlier incomplete receive beside the target is not overwritten by the next one.
TEST_F(ReceiveTargetTest, AnEarlierPartIsNeverOverwritten) {
  Reset(true);
  writeBytes(Kept(), "O7(EARLIER)\r\n");
  ReceiveResult r = ReceiveUntilHangUp(1, "%\nO1\nG1");
  EXPECT_EQ(r.Cause, ReceiveCause::LineFailed);
  EXPECT_EQ(Target(), kOld);
  EXPECT_EQ(ReadWholeFile(Kept()), "O7(EARLIER)\r\n");
  EXPECT_EQ(ReadWholeFile(Kept() + ".2"), "O1\r\n");
  EXPECT_TRUE(Logged("  途中までの受信ﾃﾞｰﾀを" + Kept() + ".2に保存 元のﾌｧｲﾙは変更なし"));
}

// A target whose name is as long as the folder takes: the receive works beside it, and a part that
// stops short is kept under the name cut to fit, at a whole character, a new one each time.
TEST_F(ReceiveTargetTest, APartOfALongTargetIsKeptUnderACutName) {
  const size_t limit = fileNameLimit(dir);
  std::string name;
  while (name.size() + 3 <= limit) name += "\xE3\x81\x82";   // あ
  state.TransferFile = dir + "/" + name;
  writeBytes(state.TransferFile, kOld);
  for (const std::string suffix : {".incomplete", ".incomplete.2"}) {
    SCOPED_TRACE(suffix);
    prompts_.shown.clear();
    state.BeginLog(host.wallClock, "  受信\n");
    ReceiveResult r = ReceiveUntilHangUp(1, "%\nO1\nG1");
    EXPECT_EQ(r.Cause, ReceiveCause::LineFailed);
    EXPECT_EQ(Target(), kOld);
    const size_t room = limit - suffix.size();
    const std::string part = dir + "/" + name.substr(0, room - room % 3) + suffix;
    EXPECT_EQ(ReadWholeFile(part), "O1\r\n");
    ASSERT_FALSE(prompts_.shown.empty());
    EXPECT_NE(prompts_.shown[0].text.find("\n" + part), std::string::npos) << prompts_.shown[0].text;
    EXPECT_TRUE(Logged("  途中までの受信ﾃﾞｰﾀを" + part + "に保存 元のﾌｧｲﾙは変更なし"));
  }
}

// A receive killed in the middle leaves its file beside the target; the next receive of that target
// removes it.
TEST_F(ReceiveTargetTest, AStaleFileOfAKilledReceiveGoesAtTheNextReceive) {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  const std::string stale = ".received.nc.tesvo-" + std::to_string(child) + "-Ab12Cd.tmp";
  writeBytes(dir + "/" + stale, "N1G01X5");
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_TRUE(Others().empty());
}

// A target that is there but is no regular file (a folder, a FIFO) is refused before the line opens:
// nothing goes on the wire, and the FIFO is neither replaced by a file nor written to.
TEST_F(ReceiveTargetTest, ATargetThatIsNoRegularFileIsRefusedBeforeTheLineOpens) {
  struct Case {
    const char* what;
    std::function<bool()> make;
    std::function<bool()> unchanged;
    std::string reason;
  };
  const std::string& target = state.TransferFile;
  auto mode = [&] {
    struct stat st {};
    return lstat(target.c_str(), &st) == 0 ? st.st_mode : 0;
  };
  const Case cases[] = {
      {"folder", [&] { return std::filesystem::create_directory(target); },
       [&] { return S_ISDIR(mode()) && std::filesystem::is_empty(target); }, std::strerror(EISDIR)},
      {"FIFO", [&] { return mkfifo(target.c_str(), 0644) == 0; }, [&] { return S_ISFIFO(mode()); },
       kNotRegularFileText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(target);
    prompts_.shown.clear();
    ASSERT_TRUE(c.make());
    ReceiveResult r = Receive(NcCode::Iso, "%\nO1\n%\n");
    EXPECT_EQ(r.Ending, ReceiveEnding::Error);
    EXPECT_EQ(r.Cause, ReceiveCause::FileFailed);
    EXPECT_EQ(line.calls().open, 0);
    EXPECT_EQ(line.written(), "");
    EXPECT_TRUE(c.unchanged());
    EXPECT_TRUE(Others().empty());
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].text.rfind("受信ﾌｧｲﾙを保存できません｡\n" + target + "\n" + c.reason + "\n", 0), 0u)
        << prompts_.shown[0].text;
    EXPECT_FALSE(state.ReceivedPending);
  }
}

// A write-protected target is not replaced, although its folder would let the received file take its
// name: refused before the line opens, as any target that cannot be written, also for a user who is
// that only in effect; one protected while the data comes is refused at the end, the program left
// in the editor. The receive runs as an ordinary user; the folder lets him in.
TEST_F(ReceiveTargetTest, AWriteProtectedTargetIsNotReplaced) {
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  const std::string refused = "受信ﾌｧｲﾙを保存できません｡\n" + state.TransferFile + "\n" + std::strerror(EACCES);
  auto problems = [&](const ReceiveResult& r, long opens) {
    std::string p;
    if (r.Cause != ReceiveCause::FileFailed) p += "not a file failure; ";
    if (line.calls().open != opens) p += "the line opened " + std::to_string(line.calls().open) + " times; ";
    if (prompts_.shown.empty() || prompts_.shown[0].text.rfind(refused, 0) != 0)
      p += "message: " + (prompts_.shown.empty() ? std::string("none") : prompts_.shown[0].text) + "; ";
    if (Target() != kOld) p += "target: " + Target();
    return p;
  };

  writeBytes(state.TransferFile, kOld);
  ASSERT_EQ(chmod(state.TransferFile.c_str(), 0444), 0);
  for (bool effectiveOnly : {false, true}) {
    SCOPED_TRACE(effectiveOnly ? "set-user-id" : "ordinary user");
    const auto receive = [&] { return problems(Receive(NcCode::Iso, "%\nO1\n%\n"), 0); };
    EXPECT_EQ(asOrdinaryUser(receive, effectiveOnly), "");
    EXPECT_EQ(Target(), kOld);
    EXPECT_TRUE(Others().empty());
  }

  std::filesystem::remove(state.TransferFile);
  EXPECT_EQ(asOrdinaryUser([&] {
              writeBytes(state.TransferFile, kOld);
              onPump = [&](int) {
                if (view.lines.size() == 1) chmod(state.TransferFile.c_str(), 0444);
              };
              std::string p = problems(Receive(NcCode::Iso, "%\nO1\nG1\n%\n"), 1);
              if (view.unsavedText != "O1\r\nG1\r\n") p += "left in the editor: " + view.unsavedText;
              return p;
            }),
            "");
  EXPECT_EQ(Target(), kOld);
}

}  // namespace

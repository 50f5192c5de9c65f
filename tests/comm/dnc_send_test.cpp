// DNC sends on the fake line: the bytes on the wire for calls, remainders, repeats, GOTO, returns
// and the end test; the display; every ending; the breakpoint, the step send and the repeat series.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

#include "comm/dnc_send.h"
#include "editor/text_lines.h"
#include "send_test_support.h"

namespace {

// "\n"-separated lines become an editor text with CR LF.
std::string Crlf(std::string_view lines) {
  std::string s;
  for (char c : lines) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

class DncRun : public SendTest {
 protected:
  DncRun() : search(host, state, dnc, index), dncSend(send, dnc, search) {
    dncSend.ShowDncDialog = [this] {
      ++dialogShows;
      dnc.StartLine = startLine;
      return dialogOk;
    };
    dncSend.LockWindow = [this] { ++locks; };
  }

  // The text ("\n" between lines) with its program-number index.
  void SetDncText(std::string_view lines) {
    text_ = Crlf(lines);
    SetText(text_);
    index.clear();
    BufferLines view(text_);
    index.scan(view, {false, false, false, -1});
    host.itemCount = static_cast<int>(index.size());
  }

  void Run() {
    state.BeginLog(host.now(), "  送信\n");
    dncSend.SendDnc();
  }

  // Another run from a fresh start: nothing written, shown or ended yet.
  void RunAgain(std::string_view lines) {
    SetDncText(lines);
    line.clearWritten();
    prompts_.shown.clear();
    host.finishingTimerStarts = 0;
    Run();
  }
  // The run was refused: the log ends in `why`, then `ending`; the last message was `message`.
  void ExpectRefused(const std::string& why, const std::string& ending, const std::string& message) {
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], why);
    EXPECT_EQ(log.back(), ending);
    ASSERT_FALSE(prompts_.shown.empty());
    EXPECT_EQ(prompts_.shown.back().text, message);
  }

  std::string DncLog() const { return ReadFile(home.dir + "/TesvoV3_D.log"); }
  // The ending left nothing open and the log file holds the log text.
  void ExpectEnded(bool normally) {
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(state.EndedNormally, normally);
    // Said once; taken, so that the next run of the test starts with none.
    EXPECT_EQ(std::exchange(host.endings, {}), std::vector<bool>{normally});
    EXPECT_EQ(host.finishingTimerStarts, 1);
    EXPECT_FALSE(host.estimateTimer);
    EXPECT_EQ(host.estimateTimerStarts, 0);
    EXPECT_EQ(host.panels[2], normally ? "送信完了" : "送信中止");
    EXPECT_EQ(host.panels[1], "");
    EXPECT_EQ(DncLog(), state.LogText);
  }
  std::string PromptTexts() const {
    std::string s;
    for (const Prompt& p : prompts_.shown) s += p.text + "|";
    return s;
  }

  TProgramIndex index;
  TDncState dnc;
  TDncTargetSearch search;
  TDncSend dncSend;
  std::string text_;
  int startLine = 1;
  bool dialogOk = true;
  int dialogShows = 0;
  int locks = 0;
};

const std::string kMode = "<< DNC運転ﾓｰﾄﾞ >>";
std::string Level(int n, const std::string& passes = "") { return kMode + " ﾚﾍﾞﾙ" + std::to_string(n) + passes; }

}  // namespace

TEST_F(DncRun, StartProgramWithoutCallsRunsToItsEnd) {
  SetDncText("%\nO0001\nG00X0\nM30\nG01X1\n%");
  startLine = 2;
  Run();
  EXPECT_EQ(line.written(), "O0001\nG00X0\nM30\n");
  EXPECT_EQ(LogFrom("  送信ｺｰﾄﾞはASCIIｺｰﾄﾞ"),
            (std::vector<std::string>{"  送信ｺｰﾄﾞはASCIIｺｰﾄﾞ", "  DNC送信開始", "  経過時間 0:00:04", "  DNC送信完了"}));
  ExpectEnded(true);
  EXPECT_EQ(Panel(1), (std::vector<std::string>{kMode, Level(0), "", ""}));
  // After every sent line but the last.
  EXPECT_EQ(Panel(0), (std::vector<std::string>{"経過時間 00:00:00", "経過時間 0:00:00", "経過時間 0:00:00"}));
  EXPECT_EQ(host.label2, "送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O0001");
  EXPECT_EQ(host.pauses, std::vector<int>{4000});
  EXPECT_EQ(dialogShows, 1);
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(state.Kind, 1);
  EXPECT_EQ(state.StartTimeText, "開始 2026/12/14 9:05:07\n");
  EXPECT_EQ(host.titleMode, 1);
}

// While the start program is chosen, the line and port panels show nothing of the last transfer.
TEST_F(DncRun, TheStartDialogSeesNoPanelsOfTheLastTransfer) {
  SetDncText("O0001\nG00X0\nM30");
  host.panels[3] = "EIA  : 1200, 2";
  host.panels[4] = "/dev/ttyS9";
  std::array<std::string, 7> seen;
  dncSend.ShowDncDialog = [&] {
    seen = host.panels;
    dnc.StartLine = 1;
    return true;
  };
  Run();
  EXPECT_EQ(seen[3], "");
  EXPECT_EQ(seen[4], "");
  EXPECT_EQ(host.panels[4], engine.TransferParams.PortName);
  ExpectEnded(true);
}

TEST_F(DncRun, WhatGoesOnTheWire) {
  struct Case {
    const char* name;
    const char* text;
    const char* wire;
    bool m02AsM99 = false;
  } cases[] = {
      {"call with its remainder after the first line sent in the called program",
       "O0001\nN10 G90 M98 P1000\nG01 X1\nM30\nO1000\nG00 Z5\nM99", "O0001\nG00 Z5G90\nG01 X1\nM30\n"},
      {"a sequence number alone leaves no remainder", "O0001\nN10 M98 P1000\nM30\nO1000\nX1\nM99",
       "O0001\nX1\nM30\n"},
      {"the remainder waits over a return for the next sent line", "O0001\nG91 M98 P10\nX5\nM30\nO10\nM99",
       "O0001\nX5G91\nM30\n"},
      {"a later call line replaces a pending remainder", "O1\nG91 M98 P10\nG90 M98 P10\nX5\nM30\nO10\nM99",
       "O1\nX5G90\nM30\n"},
      {"L repeats", "O0001\nM98 P1000 L3\nM30\nO1000\nX1\nM99", "O0001\nX1\nX1\nX1\nM30\n"},
      {"L behind the comment", "O0001\nM98 P1000 L3 (LOOP)\nM30\nO1000\nX1\nM99", "O0001\nX1\nX1\nX1\nM30\n"},
      {"L inside the comment", "O0001\nM98 P1000 (L3)\nM30\nO1000\nX1\nM99", "O0001\nX1\nM30\n"},
      {"M198 and G65", "O1\nM198 P2\nG65 P3 A1.\nM30\nO2\nX2\nM99\nO3\nX3\nM99", "O1\nX2\nX3\nM30\n"},
      {"GOTO forwards and backwards", "O0001\nN10 X0\nGOTO 30\nN20 M30\nN30 X1\nGOTO 20",
       "O0001\nN10 X0\nN30 X1\nN20 M30\n"},
      {"nested calls two deep", "O0001\nM98 P1000\nM30\nO1000\nX1\nM98 P2000\nX2\nM99\nO2000\nX3\nM99",
       "O0001\nX1\nX3\nX2\nM30\n"},
      {"calls and end words inside comments are sent",
       "O0001\n(M98 P1000)\nG01 X10 (CALL M98)\nG01 X10 (END M30)\nM30 (END)\nX9",
       "O0001\n(M98 P1000)\nG01 X10 (CALL M98)\nG01 X10 (END M30)\nM30 (END)\n"},
      {"(A) M30 ends", "O1\n(A) M30\nX1", "O1\n(A) M30\n"},
      {"G04 (M02 ends", "O1\nG04 (M02\nX1", "O1\nG04 (M02\n"},
      {"M21 does not end, M2 at the end of a line does", "O1\nM21\nG00 M2\nX1", "O1\nM21\nG00 M2\n"},
      {"an M99 in a comment returns", "O0001\nM98 P5\nM30\nO5\nX1 (M99)\nX2", "O0001\nM30\n"},
      {"M99 at level 0 ends the run", "O0001\nX1\nM99\nX2", "O0001\nX1\n"},
      {"a lone % ends the run", "O0001\nX1\n%\nX2", "O0001\nX1\n"},
      {"the end of the text ends the run", "O0001\nX1\n", "O0001\nX1\n"},
      {"M30 inside a called program ends the whole run", "O1\nM98 P2\nX9\nO2\nX2\nM30\nM99", "O1\nX2\nM30\n"},
      {"option return: M30 in a called program returns at once", "O0001\nM98 P1000 L2\nM30\nO1000\nX1\nM30\nX2",
       "O0001\nX1\nM30\n", true},
      {"option return: M02 too", "O0001\nM98 P1000\nX3\nM30\nO1000\nM02\nX2", "O0001\nX3\nM30\n", true},
      {"a call on the last line ends when the called program is empty", "O1\nX1\nM98 P2\nO2", "O1\nX1\n"},
      {"a program that only counts on across the next header", "O1\nX1\nO2\nM30", "O1\nX1\nO2\nM30\n"},
  };
  for (const Case& c : cases) {
    options.DncM02AsM99 = c.m02AsM99 ? "Y" : "N";
    SetDncText(c.text);
    line.clearWritten();
    host.finishingTimerStarts = 0;
    Run();
    EXPECT_EQ(line.written(), c.wire) << c.name;
    EXPECT_TRUE(state.EndedNormally) << c.name;
    EXPECT_EQ(LastLog(), "  DNC送信完了") << c.name;
  }
}

TEST_F(DncRun, RemainderPassesOnlyTheFWordFilter) {
  set.SendNoFDecimal = "Y";
  set.SendNoSeqNumber = "Y";
  set.SendSkipText = "Q";
  // Through the index, the remainder loses its P word, its blanks and its leading N word.
  SetDncText("O1\nN5 G90 Q1 M98 P10 F100.\nM30\nO10\nN7 X1\nM99");
  Run();
  EXPECT_EQ(line.written(), "O1\n X1G90Q1F100\nM30\n");
  // Read by the lines (an empty index) it goes out as the call line left it, TAB left out.
  SetDncText("O1\nN5 G90\tM98 P10 F100.\nM30\nO10\nX1\nM99");
  index.clear();
  host.itemCount = 0;
  line.clearWritten();
  Run();
  EXPECT_EQ(line.written(), "O1\nX1N5 G90 P10 F100\nM30\n");
}

TEST_F(DncRun, LevelsPassesAndLabels) {
  SetDncText("O0001\nM98 P1000 L2\nM30\nO1000\nX1\nM98 P2000\nX2\nM99\nO2000\nX3\nM99");
  Run();
  EXPECT_EQ(line.written(), "O0001\nX1\nX3\nX2\nX1\nX3\nX2\nM30\n");
  EXPECT_EQ(Panel(1), (std::vector<std::string>{kMode, Level(0), Level(1), Level(1, "[L=2]"), Level(2), Level(1),
                                                Level(1, "[L=1]"), Level(2), Level(1), Level(0), "", ""}));
  EXPECT_EQ(host.label2, "送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O0001");
  EXPECT_EQ(dnc.Level, 0);
  // L0 is shown as it was written; the program runs once.
  SetDncText("O0001\nM98 P1000 L0\nM30\nO1000\nX1\nM99");
  host.panelLog.clear();
  line.clearWritten();
  Run();
  EXPECT_EQ(line.written(), "O0001\nX1\nM30\n");
  EXPECT_EQ(Panel(1), (std::vector<std::string>{kMode, Level(0), Level(1), Level(1, "[L=0]"), Level(0), "", ""}));
}

TEST_F(DncRun, ReturnPutsBackTheCallersLabel) {
  SetDncText("O0001\nM98 P1000\nM30\nO1000\nM98 P2000\nX2\nM99\nO2000\nX3\nM99");
  std::vector<std::string> labels;
  host.onProcessMessages = [&](int) { labels.push_back(host.label2); };
  Run();
  EXPECT_EQ(line.written(), "O0001\nX3\nX2\nM30\n");
  labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O0001", "送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O2000",
                                              "送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O1000", "送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O0001"}));
}

TEST_F(DncRun, NineNestedCallsRunAndATenthIsRefused) {
  auto nested = [](int calls) {
    std::string t = "O1\nM98 P2\nM30\n";
    for (int n = 2; n <= calls + 1; ++n)
      t += "O" + std::to_string(n) + "\n" + (n <= calls ? "M98 P" + std::to_string(n + 1) + "\n" : "X" + std::to_string(n) + "\n") + "M99\n";
    return t;
  };
  SetDncText(nested(9));
  Run();
  EXPECT_EQ(line.written(), "O1\nX10\nM30\n");
  EXPECT_EQ(LastLog(), "  DNC送信完了");
  EXPECT_EQ(Panel(1)[10], Level(9));

  SetDncText(nested(10));
  line.clearWritten();
  host.finishingTimerStarts = 0;
  EXPECT_EQ(std::exchange(host.endings, {}), std::vector<bool>{true});
  prompts_.shown.clear();
  Run();
  EXPECT_EQ(line.written(), "O1\n\x14");
  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "  ｻﾌﾞﾌﾟﾛｸﾞﾗﾑの呼出しが9重を超えた為中止");
  EXPECT_EQ(log.back(), AbortLine(3026));
  EXPECT_NE(PromptTexts().find("ｻﾌﾞﾌﾟﾛｸﾞﾗﾑの呼出しが9重を超えました｡\n送信を中止します｡"), std::string::npos);
  EXPECT_EQ(dnc.Level, 9);
  ExpectEnded(false);
}

TEST_F(DncRun, TargetsThatAreNotFoundAbort) {
  struct Case {
    const char* text;
    const char* reason;
    const char* message;
    int phaseNo;
  } cases[] = {
      // The program or sequence number that is missing is named by its line and number.
      {"O1\nX1\nN3 M98 P0005 L2\nX2", "  ﾌﾟﾛｸﾞﾗﾑが見当たりません 3行目 \"N3 M98 P0005 L2\" の番号 \"0005\"",
       "ﾌﾟﾛｸﾞﾗﾑが見当たりません? 3行目 \"N3 M98 P0005 L2\" の番号 \"0005\"\n送信を中止します｡", 3026},
      {"O1\nX1\nM98 P#5\nX2", "  ﾏｸﾛ変数は検索出来ません", "ﾏｸﾛ変数は検索出来ません｡", 3026},
      {"O1\nX1\nGOTO 5\nN4\nO2\nN5", "  飛び先が見当たりません 3行目 \"GOTO 5\" の番号 \"5\"",
       "飛び先が見当たりません? 3行目 \"GOTO 5\" の番号 \"5\"\n送信を中止します｡", 3027},
  };
  for (const Case& c : cases) {
    SetDncText(c.text);
    line.clearWritten();
    host.finishingTimerStarts = 0;
    Run();
    EXPECT_EQ(line.written(), "O1\nX1\n\x14") << c.text;
    ExpectRefused(c.reason, AbortLine(c.phaseNo), c.message);
    ExpectEnded(false);
  }
  // A call line that also holds M99: only the message, then the abort ending.
  SetDncText("O1\nM98 P5 M99\nO5");
  prompts_.shown.clear();
  host.finishingTimerStarts = 0;
  Run();
  EXPECT_NE(PromptTexts().find("M99 P... は検索出来ません｡"), std::string::npos);
  EXPECT_EQ(LastLog(), AbortLine(3026));
}

TEST_F(DncRun, NumbersThatCannotBeReadTakeTheErrorEnding) {
  for (const char* text : {"O1\nM98 P1 0\nO10", "O1\nM98 P10 L\nO10", "O1\nGOTO 1 0\nN10", "O1000 MAIN\nM98 P2\nO2"}) {
    SetDncText(text);
    line.clearWritten();
    host.finishingTimerStarts = 0;
    Run();
    EXPECT_EQ(LastLog(), "  DNC送信中にｴﾗｰが発生した為中止") << text;
    EXPECT_EQ(line.written().find('\x14'), std::string::npos) << text;
    ExpectEnded(false);
  }
}

// Each one is refused with the line and the text that could not be read, in the log and in a
// message; an unattended run ("END") ends.
TEST_F(DncRun, AnUnreadableNumberNamesItsLine) {
  struct Case {
    const char* text;
    const char* named;
  } cases[] = {
      {"O1\nX1\nM98 P200 ;CALL\nO200\nM99", "3行目 \"M98 P200 ;CALL\" の繰返し回数 \"L\" が読めません"},
      {"O1\nX1\nM98 P4000\nO4000 MAIN\nM99", "4行目 \"O4000 MAIN\" の番号 \"4000 MAIN\" が読めません"},
      {"O1\nX1\nGOTO 5\nN5 5", "4行目 \"N5 5\" の番号 \"5 5\" が読めません"},
      {"O1\nX1\nM98 P1 0\nO10", "3行目 \"M98 P1 0\" の番号 \"1 0\" が読めません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host.closeProgramCalls = 0;
    state.CloseAfterTransfer = true;
    RunAgain(c.text);
    EXPECT_EQ(line.written(), "O1\nX1\n");
    ExpectRefused(std::string("  ") + c.named, "  DNC送信中にｴﾗｰが発生した為中止",
                  std::string(c.named) + "｡\n送信を中止します｡");
    EXPECT_EQ(host.closeProgramCalls, 1);
    ExpectEnded(false);
  }
}

// An EIA DNC send looks at each line (and the call remainder that goes with it) before it goes
// out: the line with a character that EIA cannot write outside a comment stops the run before any
// of it is written; the lines before it have gone. The log and the message name the line (the call
// line for its remainder) and the character; an unattended run ends.
TEST_F(DncRun, AnEiaRunStopsBeforeALineThatEiaCannotWrite) {
  struct Case {
    const char* text;
    const char* wire;
    const char* named;  // character and line
  } cases[] = {
      {"O1\nX1(工具)\nY#2\nM30", "O1\nX1()\n", "｢#｣(3行目)"},
      {"O1\nX1\ng01\nM30", "O1\nX1\n", "｢g｣(3行目)"},
      {"O1\nX1\nG90 M98 P10 x3\nM30\nO10\nG1\nM99", "O1\nX1\n", "｢x｣(3行目)"},
  };
  set.SendCode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host.closeProgramCalls = 0;
    state.CloseAfterTransfer = true;
    RunAgain(cp932::toCp932(c.text));
    EXPECT_EQ(line.written(), EiaBytes(c.wire));
    const std::string named = c.named;
    const std::string ch = named.substr(0, named.find("(")), at = named.substr(named.find("("));
    ExpectRefused("  EIAｺｰﾄﾞにない文字" + named + "の為送信中止", "  DNC送信中にｴﾗｰが発生した為中止",
                  "EIAｺｰﾄﾞで送信できない文字" + ch + "があります｡" + at + "\n送信を中止します｡");
    EXPECT_EQ(host.closeProgramCalls, 1);
    ExpectEnded(false);
  }
}

// A line with a character that code page 932 lacks stops the run before it goes out, as EIA's
// refusal does; so does a call line whose remainder would carry one.
TEST_F(DncRun, ARunStopsBeforeALineWithACharacterThatCodePage932Lacks) {
  struct Case {
    const char* text;
    int lacking;  // the line's index
    const char* wire;
    int named;
  } cases[] = {
      {"O1\nX1\nY2(A?)\nM30", 2, "O1\nX1\n", 3},
      {"O1\nG90 M98 P10 (?)\nM30\nO10\nG1\nM99", 1, "O1\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host.closeProgramCalls = 0;
    state.CloseAfterTransfer = true;
    host.lacking = {{c.lacking, "〜"}};
    RunAgain(c.text);
    host.lacking.clear();
    EXPECT_EQ(line.written(), c.wire);
    const std::string at = "(" + std::to_string(c.named) + "行目)";
    ExpectRefused("  Shift-JISで表せない文字｢U+301C｣" + at + "の為送信中止", "  DNC送信中にｴﾗｰが発生した為中止",
                  "Shift-JISで表せない文字｢〜｣があります｡" + at + "\n送信を中止します｡");
    EXPECT_EQ(host.closeProgramCalls, 1);
    ExpectEnded(false);
  }
}

// The NC's side goes away while it holds the run paused: the run ends as on a lost line.
class DncLineLostInAPause : public DncRun, public ::testing::WithParamInterface<bool> {};

TEST_P(DncLineLostInAPause, EndsTheRun) {
  SetDncText("O1\nG1X2\nG3\nM30");
  LoseTheLineInAPause(4, GetParam());
  state.CloseAfterTransfer = true;
  Run();
  EXPECT_EQ(line.written(), "O1\nG");
  EXPECT_EQ(LastLogs(2), (std::vector<std::string>{"  NC機との回線が切断された為中止", "  DNC送信中にｴﾗｰが発生した為中止"}));
  EXPECT_EQ(host.closeProgramCalls, 1);
  ExpectEnded(false);
}

INSTANTIATE_TEST_SUITE_P(HangUpOrFailedRead, DncLineLostInAPause, ::testing::Bool());

// A modem line that goes off while the NC holds the run paused ends it as it does outside a pause.
class DncModemLineOffInAPause : public DncRun, public ::testing::WithParamInterface<bool> {};

TEST_P(DncModemLineOffInAPause, EndsTheRun) {
  const bool cd = GetParam();
  SetDncText("O1\nG1X2\nG3\nM30");
  DropAModemLineInAPause(4, cd);
  Run();
  EXPECT_EQ(line.written(), "O1\nG");
  std::vector<std::string> expected = ModemDropLog(cd);
  expected.push_back(AbortLine(3028));
  EXPECT_EQ(LastLogs(3), expected);
  EXPECT_FALSE(state.AbortRequested);
  ExpectPauseSleptBriefly();
  ExpectEnded(false);
}

INSTANTIATE_TEST_SUITE_P(DsrOrCd, DncModemLineOffInAPause, ::testing::Bool());

// The NC's CAN without a pause before it stops the run: nothing more goes out, not even a DC4.
TEST_F(DncRun, CancelOutsideAPauseStopsTheRun) {
  SetDncText("O1\nG1X2\nG3\nM30");
  line.queueIncomingAfterWritten(4, "\x18");
  Run();
  EXPECT_EQ(line.written(), "O1\nG");
  EXPECT_EQ(LastLog(), AbortLine(3028));
  ExpectEnded(false);
}

// The same CAN during the set's wait after a character (here as long as it can be) stops the run as
// soon as it comes; a line that goes meanwhile ends it as a lost line.
TEST_F(DncRun, TheNcOrTheLineEndsTheWaitAfterACharacter) {
  host.slicedStopWaits = true;
  set.SendWaitMs = std::numeric_limits<int>::max();
  for (const bool loseLine : {false, true}) {
    SCOPED_TRACE(loseLine ? "lost" : "CAN");
    host.closeProgramCalls = 0;
    state.CloseAfterTransfer = loseLine;
    if (loseLine) {
      host.onProcessMessages = [&](int) {
        if (host.clockMs >= 1000) line.setHangUp(true);
      };
    } else {
      line.queueIncomingAt(1000, "\x18");
    }
    host.clockMs = 0;
    RunAgain("O1\nG1X2\nM30");
    host.onProcessMessages = nullptr;
    EXPECT_EQ(line.written(), "O");
    EXPECT_LT(host.clockMs, 1200);
    if (loseLine) {
      EXPECT_EQ(LastLogs(2), (std::vector<std::string>{"  NC機との回線が切断された為中止", "  DNC送信中にｴﾗｰが発生した為中止"}));
      EXPECT_EQ(host.closeProgramCalls, 1);
    } else {
      EXPECT_EQ(LastLog(), AbortLine(3028));
    }
    ExpectEnded(false);
  }
}

// Control lines that come round again with no line sent would send nothing for ever: the GOTO
// where the loop shows is refused. Loops that send lines, and GOTOs met again on a later pass of
// a repeat, run on.
TEST_F(DncRun, AGotoLoopWithoutASentLineIsRefused) {
  struct Case {
    const char* text;
    const char* named;
  } cases[] = {
      {"O1\nX1\nN10 GOTO 10", "3行目 \"N10 GOTO 10\""},
      {"O1\nX1\nN10 IF[#1000EQ0]GOTO10", "3行目 \"N10 IF[#1000EQ0]GOTO10\""},
      {"O1\nX1\nN10 GOTO 20\nN20 GOTO 10", "3行目 \"N10 GOTO 20\""},
      {"O1\nX1\nN10 G90 M98 P2\nGOTO 10\nO2\nM99", "4行目 \"GOTO 10\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RunAgain(c.text);
    EXPECT_EQ(line.written(), "O1\nX1\n\x14");
    ExpectRefused(std::string("  ") + c.named + " から送信する行の無いﾙｰﾌﾟの為中止", AbortLine(3027),
                  std::string(c.named) + " から送信する行が無いままﾙｰﾌﾟします｡\n送信を中止します｡");
    ExpectEnded(false);
  }
  SetDncText("O1\nM98 P2 L3\nX1\nM30\nO2\nGOTO 5\nN5 M99");
  line.clearWritten();
  host.finishingTimerStarts = 0;
  Run();
  EXPECT_EQ(line.written(), "O1\nX1\nM30\n");
  ExpectEnded(true);
}

TEST_F(DncRun, AnEndlessLoopThatSendsRunsUntilAborted) {
  SetDncText("O1\nN10 X1\nGOTO 10");
  host.onProcessMessages = [&](int) {
    if (line.written().size() > 200) state.AbortRequested = true;
  };
  Run();
  EXPECT_EQ(line.written().substr(0, 17), "O1\nN10 X1\nN10 X1\n");
  EXPECT_NE(LastLog(), AbortLine(3027));
  EXPECT_TRUE(prompts_.shown.size() <= 1u);  // the start question only
  ExpectEnded(false);
}

TEST_F(DncRun, TheRemainderGoesInFrontOfACommentThatEndsTheLine) {
  options.SendAfterComment = "Y";
  struct Case {
    const char* sub;
    const char* wire;
  } cases[] = {
      {"Y1;note", "Y1G90;note"},
      {"Y1'note", "Y1G90'note"},
      {"Y1 (note", "Y1 G90(note"},
      {"(A) Y1 (B", "(A) Y1 G90(B"},
      {"Y1 (A;B)", "Y1 (A;B)G90"},
      {"(A) Y1", "(A) Y1G90"},
      {"Y1", "Y1G90"},
  };
  for (const Case& c : cases) {
    SetDncText(std::string("O1\nN1 G90 M98 P100 ;SUB A\nM30\nO100\n") + c.sub + "\nM99");
    line.clearWritten();
    Run();
    EXPECT_EQ(line.written(), std::string("O1\n") + c.wire + "\nM30\n") << c.sub;
  }
  // With the comment cut, the remainder follows what is sent.
  options.SendAfterComment = "N";
  SetDncText("O1\nN1 G90 M98 P100 ;SUB A\nM30\nO100\nY1;note\nM99");
  line.clearWritten();
  Run();
  EXPECT_EQ(line.written(), "O1\nY1G90\nM30\n");
}

TEST_F(DncRun, DialogAndStartSteps) {
  SetDncText("O1\nX1\nM30");
  dialogOk = false;
  Run();
  EXPECT_EQ(LastLog(), AbortLine(3002));
  EXPECT_EQ(line.written(), "\x14");
  dialogOk = true;
  startLine = 0;
  host.finishingTimerStarts = 0;
  Run();
  EXPECT_EQ(LastLog(), AbortLine(3001));
  startLine = 1;
  prompts_.answer = IDNO;  // the operator does not confirm the start
  host.finishingTimerStarts = 0;
  Run();
  EXPECT_EQ(LastLog(), AbortLine(3004));
  prompts_.answer = IDYES;
  set.SendPort = "COM9";
  line.setOpenFails(true);
  host.finishingTimerStarts = 0;
  EXPECT_EQ(std::exchange(host.endings, {}), std::vector<bool>(3, false));
  Run();
  const std::vector<std::string> log = Log();
  EXPECT_EQ(log[log.size() - 2], "  通信設定不可で中止");
  EXPECT_EQ(log.back(), AbortLine(3031));
  ExpectEnded(false);
}

TEST_F(DncRun, SharedStepsRecordTheirDncPhases) {
  SetDncText("O1\nX1\nM30");
  set.SendStartSignal = 0;
  set.SendCode = 0;
  line.queueIncomingAt(1, "\x14");
  Run();
  EXPECT_EQ(LastLog(), AbortLine(3003));
  set.SendStartSignal = 1;
  set.SendCode = 2;
  set.SendStartChar = 1;
  set.SendEndChar = 0;
  line.failWritesAfter(FakeLine::kNever);
  // A stop while the start code is written.
  line.clearWritten();
  host.onProcessMessages = [&](int) {
    if (!line.written().empty()) state.AbortRequested = true;
  };
  line.setDrainPolls(1);
  host.finishingTimerStarts = 0;
  Run();
  EXPECT_EQ(LastLog(), AbortLine(3010));
}

TEST_F(DncRun, AbortDuringDataRemainderAndLineEnd) {
  struct Case {
    std::string after;  // the abort comes once the wire ends with this (while the byte drains)
    int phaseNo;
    std::string wire;
  } cases[] = {
      {"X", 3028, "O1\nX"},
      {"X1G", 3029, "O1\nX1G"},
      {"X1G90\n", 3030, "O1\nX1G90\n"},
  };
  for (const Case& c : cases) {
    SetDncText("O1\nG90 M98 P2\nM30\nO2\nX1\nM99");
    line.clearWritten();
    line.setDrainPolls(1);
    host.finishingTimerStarts = 0;
    host.onProcessMessages = [&](int) {
      const std::string& w = line.written();
      if (w.size() >= c.after.size() && w.compare(w.size() - c.after.size(), c.after.size(), c.after) == 0)
        state.AbortRequested = true;
    };
    Run();
    EXPECT_EQ(line.written(), c.wire) << c.phaseNo;
    EXPECT_EQ(LastLog(), AbortLine(c.phaseNo));
    ExpectEnded(false);
  }
}

TEST_F(DncRun, AGotoOntoItselfCanStillBeAborted) {
  SetDncText("O1\nX1\nN10 GOTO 10");
  host.onProcessMessages = [&](int call) {
    if (call > 50) state.AbortRequested = true;
  };
  Run();
  EXPECT_EQ(line.written(), "O1\nX1\n\x14");
  EXPECT_EQ(LastLog(), AbortLine(3027));
}

TEST_F(DncRun, BreakpointPausesOnlyOnACountedOnLine) {
  // Line 5 is reached by the GOTO only, line 3 by counting on.
  SetDncText("O1\nGOTO 10\nX3\nM30\nN10 X5\nX6\nGOTO 3\nN3 X8\nM30");
  std::string sentAtPause;
  prompts_.rule = [&](const Prompt& p) {
    if (p.buttons == PromptButtons::Yes) sentAtPause = line.written();
    return IDYES;
  };
  for (int bp : {5, 6}) {
    host.breakpoint = bp;
    sentAtPause.clear();
    line.clearWritten();
    Run();
    EXPECT_EQ(line.written(), "O1\nN10 X5\nX6\nN3 X8\nM30\n");
    EXPECT_EQ(sentAtPause, bp == 6 ? "O1\nN10 X5\n" : "") << bp;
  }
}

TEST_F(DncRun, StepSendWaitsAfterEverySentLineWithItsRemainder) {
  options.StepSend = true;
  SetDncText("O1\nG90 M98 P2\nM30\nO2\nX1\nM99");
  std::vector<std::string> sentAtStep;
  std::string lastGiven;
  host.onProcessMessages = [&](int call) {
    if (call > 100000) state.AbortRequested = true;
    if (host.pendingSteps == 0 && line.written() != lastGiven) {
      host.pendingSteps = 1;
      lastGiven = line.written();
      sentAtStep.push_back(lastGiven);
    }
  };
  Run();
  EXPECT_EQ(sentAtStep, (std::vector<std::string>{"O1\n", "O1\nX1G90\n", "O1\nX1G90\nM30\n"}));
  EXPECT_TRUE(state.EndedNormally);
  // An abort during the wait ends with the line end's phase: the wait records none of its own.
  host.onProcessMessages = [&](int call) {
    if (call == 30) state.AbortRequested = true;
  };
  line.clearWritten();
  host.finishingTimerStarts = 0;
  Run();
  EXPECT_EQ(line.written(), "O1\n\x14");
  EXPECT_EQ(LastLog(), AbortLine(3030));
}

TEST_F(DncRun, RepeatSeriesShowsTheDialogOnceAndEndsOnlyByAnAbort) {
  SetDncText("O1\nX1\nM30");
  state.RepeatMode = true;
  state.RepeatCount = 1;
  int starts = 0;
  prompts_.rule = [&](const Prompt&) { return ++starts < 3 ? IDYES : IDNO; };
  Run();
  EXPECT_EQ(line.written(), "O1\nX1\nM30\nO1\nX1\nM30\n\x14");
  EXPECT_EQ(dialogShows, 1);
  EXPECT_EQ(state.RepeatCount, 3);
  EXPECT_EQ(host.panels[6], "送信:003");
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "  DNC送信完了"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "  ﾘﾋﾟｰﾄDNC送信準備完了"), 2);
  EXPECT_EQ(log.back(), AbortLine(3004));
  EXPECT_EQ(host.pauses, (std::vector<int>{4000, 3000, 4000, 3000}));
  ExpectEnded(false);
}

// The abort button in the pause before the port closes or before the next pass ends the series
// at once: the port is not opened again and nothing follows the pass that has ended whole.
TEST_F(DncRun, AnAbortBetweenRepeatPassesEndsTheSeries) {
  for (int pause : {4000, 3000}) {
    SCOPED_TRACE(pause);
    SetDncText("O1\nX1\nM30");
    state.RepeatMode = true;
    state.RepeatCount = 1;
    line.clearWritten();
    host.finishingTimerStarts = 0;
    host.pauses.clear();
    dialogShows = 0;
    const long opens = line.calls().open;
    host.onProcessMessages = [&](int) {
      if (!host.pauses.empty() && host.pauses.back() == pause) state.AbortRequested = true;
    };
    Run();
    EXPECT_EQ(line.written(), "O1\nX1\nM30\n");
    EXPECT_EQ(line.calls().open, opens + 1);
    EXPECT_EQ(dialogShows, 1);
    EXPECT_EQ(host.pauses, pause == 4000 ? std::vector<int>{4000} : (std::vector<int>{4000, 3000}));
    const std::vector<std::string> log = Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "  DNC送信完了"), 1);
    EXPECT_EQ(log.back(), "  ﾘﾋﾟｰﾄDNC送信の合間に手動操作にて中止");
    ExpectEnded(false);
  }
}

TEST_F(DncRun, ElapsedTimeComesFromTheMonotonicClock) {
  EXPECT_EQ(TDncSend::ElapsedText(0), "0:00:00");
  EXPECT_EQ(TDncSend::ElapsedText(65'999), "0:01:05");
  EXPECT_EQ(TDncSend::ElapsedText(26LL * 3600 * 1000), "26:00:00");
  // The wall clock passes midnight during the run; the elapsed time does not go negative.
  host.wallClock = {2026, 12, 14, 23, 59, 59};
  set.SendLineEnd = 0;
  SetDncText("O1\nX1\nM30");
  Run();
  EXPECT_EQ(LogFrom("  DNC送信完了").size(), 1u);
  const std::vector<std::string> log = Log();
  EXPECT_EQ(log[log.size() - 2], "  経過時間 0:00:04");
}

TEST_F(DncRun, HeadersOfAnEmptyIndexAreRecordedAsTheyAreSent) {
  SetDncText("O1\nX1\nM98 P2\nM30\nO2\nX2\nM99");
  host.itemCount = 0;  // the window's index is empty: the send records what it sends
  Run();
  EXPECT_EQ(host.sentItems, (std::vector<std::pair<int, std::string>>{{1, "O1"}}));
}

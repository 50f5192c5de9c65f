// The target search of the DNC send and the data check: through the program-number index, by
// reading the lines, GOTO up and down, every failure, the remainder trimming and numbers that
// cannot be read.
#include <gtest/gtest.h>

#include "comm/dnc_target.h"
#include "comm/fake_transfer_host.h"
#include "editor/nc_numbers.h"
#include "engine_test_support.h"

namespace {

class DncTargetTest : public ::testing::Test {
 protected:
  DncTargetTest() : search(host, state, dnc, index) { unsetenv("TESVOV3_PROMPTS"); }

  // The editor's lines (CR LF line ends) and, with withIndex, the index extracted from them.
  void SetText(std::string text, bool withIndex = true) {
    text_ = std::move(text);
    host.lines.clear();
    size_t pos = 0;
    for (;;) {
      size_t nl = text_.find("\r\n", pos);
      host.lines.push_back(text_.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
      if (nl == std::string::npos) break;
      pos = nl + 2;
    }
    index.clear();
    if (withIndex) {
      BufferLines lines(text_);
      index.scan(lines, {false, false, false, -1});
    }
  }

  std::vector<std::string> Log() const { return LogTexts(state.LogText, host.wallClock); }

  InstalledPrompts prompts_;
  FakeTransferHost host;
  TTransferState state;
  TDncState dnc;
  TProgramIndex index;
  TDncTargetSearch search;
  std::string text_;
};

const char* const kText =
    "O0001\r\n"           // 1
    "M98 P1000\r\n"       // 2
    "M98 P0100 L2\r\n"    // 3
    "M98 P2000\r\n"       // 4
    "O1000(MAIN)\r\n"     // 5
    "N10 G00\r\n"         // 6
    "GOTO 30\r\n"         // 7
    "N20 X1\r\n"          // 8
    "N 30 #1=2\r\n"       // 9
    "GOTO 10\r\n"         // 10
    "M99\r\n"             // 11
    ":2000\r\n"           // 12
    "O100 (SUB)\r\n"      // 13
    "N30\r\n"             // 14
    "M99";                // 15

}  // namespace

TEST_F(DncTargetTest, CallsThroughTheIndexAndByReadingTheLines) {
  for (bool withIndex : {true, false}) {
    SetText(kText, withIndex);
    EXPECT_EQ(search.FindDncTarget(2, 1), 5) << withIndex;
    EXPECT_EQ(search.FindDncTarget(3, 1), 13) << withIndex;  // 0100 is 100
    EXPECT_EQ(search.FindDncTarget(4, 1), 12) << withIndex;
  }
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(DncTargetTest, FirstLineHeaderAndFirstItemOfANumber) {
  SetText("O1000\r\nM99\r\nO0002\r\nM98 P1000\r\nO1000\r\nM99");
  EXPECT_EQ(search.FindDncTarget(4, 1), 1);
  SetText("O1000\r\nM99\r\nO0002\r\nM98 P1000\r\nO1000\r\nM99", false);
  EXPECT_EQ(search.FindDncTarget(4, 1), 1);
}

TEST_F(DncTargetTest, GotoFindsItsSequenceNumberUpAndDownInsideItsProgram) {
  SetText(kText);
  EXPECT_EQ(search.FindDncTarget(7, 1), 9);   // down, "N 30" read as 30
  EXPECT_EQ(search.FindDncTarget(10, 1), 6);  // up
  EXPECT_TRUE(Log().empty());
}

TEST_F(DncTargetTest, GotoPassesOverLinesWithoutANumberAndCutsAtTheMacroSign) {
  SetText("O1\r\nN\r\nNEXT\r\n  N20#1=5\r\nGOTO 20");
  // A leading blank does not hide the sequence number.
  EXPECT_EQ(search.FindDncTarget(5, 1), 4);
}

TEST_F(DncTargetTest, GotoWithoutAHeaderAboveSearchesFromTheTop) {
  SetText("N5 G00\r\nGOTO 5\r\nO1\r\nN5");
  EXPECT_EQ(search.FindDncTarget(2, 1), 1);
}

TEST_F(DncTargetTest, Failures) {
  struct Case {
    const char* text;
    int line;
    const char* log;
    const char* message;
    const char* caption;
  } cases[] = {
      {"O1\r\nM98 P#100", 2, "  ﾏｸﾛ変数は検索出来ません", "ﾏｸﾛ変数は検索出来ません｡", "飛び先検索"},
      {"O1\r\nG65 P", 2, "  ﾏｸﾛ変数は検索出来ません", "ﾏｸﾛ変数は検索出来ません｡", "飛び先検索"},
      {"O1\r\nGOTO #1", 2, "  ﾏｸﾛ変数は検索出来ません", "ﾏｸﾛ変数は検索出来ません｡", "飛び先検索"},
      {"O1\r\nGOTO", 2, "  ﾏｸﾛ変数は検索出来ません", "ﾏｸﾛ変数は検索出来ません｡", "飛び先検索"},
      {"O1\r\nM98 Q5", 2, "  ﾏｸﾛ変数は検索出来ません", "ﾏｸﾛ変数は検索出来ません｡", "飛び先検索"},
      {"O1\r\nM98 P0005 L2", 2, "  ﾌﾟﾛｸﾞﾗﾑが見当たりません 2行目 \"M98 P0005 L2\" の番号 \"0005\"",
       "ﾌﾟﾛｸﾞﾗﾑが見当たりません? 2行目 \"M98 P0005 L2\" の番号 \"0005\"\n送信を中止します｡", "ﾌﾟﾛｸﾞﾗﾑ検索"},
      {"O1\r\nGOTO 9\r\nN8", 2, "  飛び先が見当たりません 2行目 \"GOTO 9\" の番号 \"9\"",
       "飛び先が見当たりません? 2行目 \"GOTO 9\" の番号 \"9\"\n送信を中止します｡", "飛び先検索"},
      // The next program's header ends the search: the GOTO fails the same way, never silently.
      {"O1\r\nGOTO 9\r\nO2\r\nN9", 2, "  飛び先が見当たりません 2行目 \"GOTO 9\" の番号 \"9\"",
       "飛び先が見当たりません? 2行目 \"GOTO 9\" の番号 \"9\"\n送信を中止します｡", "飛び先検索"},
  };
  for (bool withIndex : {true, false}) {
    for (const Case& c : cases) {
      for (int mode : {0, 1}) {
        SetText(c.text, withIndex);
        state.LogText.clear();
        prompts_.shown.clear();
        EXPECT_EQ(search.FindDncTarget(c.line, mode), 0) << c.text;
        EXPECT_EQ(Log(), std::vector<std::string>{c.log}) << c.text;
        if (mode == 0) {
          EXPECT_TRUE(prompts_.shown.empty()) << c.text;
          continue;
        }
        ASSERT_EQ(prompts_.shown.size(), 1u) << c.text;
        EXPECT_EQ(prompts_.shown[0].text, c.message);
        EXPECT_EQ(prompts_.shown[0].caption, c.caption);
        EXPECT_EQ(prompts_.shown[0].icon, PromptIcon::Exclamation);
        EXPECT_EQ(prompts_.shown[0].buttons, PromptButtons::Ok);
      }
    }
  }
}

TEST_F(DncTargetTest, CallLineWithM99IsShownInBothModesAndNotLogged) {
  SetText("O1\r\nM98 P10 M99\r\nO10");
  for (int mode : {0, 1}) {
    prompts_.shown.clear();
    EXPECT_EQ(search.FindDncTarget(2, mode), 0);
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].text, "M99 P... は検索出来ません｡");
    EXPECT_EQ(prompts_.shown[0].caption, "飛び先検索");
    EXPECT_EQ(prompts_.shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(search.LastMiss(), DncMiss::M99Call);
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(DncTargetTest, RemainderTrimmingOnTheIndexPath) {
  struct Case {
    const char* rest;
    const char* call;
    const char* trimmed;
  } cases[] = {
      {"N10 G90  P1000", "M98 P1000", "G90"},
      {"N10  P1000", "M98 P1000", ""},
      {" P1000 L2", "M98 P1000 L2", ""},
      {"G90 P1000;COMMENT", "M98 P1000", "G90"},
      {"G90 P1000'X", "M98 P1000", "G90"},
      {"X1 (A) P1000", "M98 P1000", "X1(A)"},
      {"X1 (LOOP) P1000", "M98 P1000", ""},
      {"G91 P1000 P1000", "M98 P1000", "G91"},
      {"N1 G90  P 1000", "M98 P 1000", "G90"},
      {" P  01000", "M98 P  01000", ""},
      {"", "M98 P1000", ""},
  };
  for (const Case& c : cases) {
    SetText(std::string("O1\r\n") + c.call + "\r\nO1000");
    dnc.CallRest = c.rest;
    EXPECT_EQ(search.FindDncTarget(2, 1), 3) << c.rest;
    EXPECT_EQ(dnc.CallRest, c.trimmed) << c.rest;
  }
  // By reading the lines the remainder stays as it is.
  SetText("O1\r\nM98 P1000\r\nO1000", false);
  dnc.CallRest = "N10 G90  P1000 L2";
  EXPECT_EQ(search.FindDncTarget(2, 1), 3);
  EXPECT_EQ(dnc.CallRest, "N10 G90  P1000 L2");
  // A failed search leaves it too.
  SetText("O1\r\nM98 P1000\r\nO2");
  dnc.CallRest = "G90 P1000";
  EXPECT_EQ(search.FindDncTarget(2, 1), 0);
  EXPECT_EQ(dnc.CallRest, "G90 P1000");
}

TEST_F(DncTargetTest, NumbersThatCannotBeReadThrow) {
  struct Case {
    const char* text;
    bool withIndex;
    int line;
    const char* number;
  } cases[] = {
      {"O1\r\nM98 P10 00\r\nO1000", true, 2, "10 00"},
      {"O1\r\nGOTO 1 0\r\nN10", true, 2, "1 0"},
      // An unreadable header before the called one stops the search; behind it, it is never read.
      {"O1000 MAIN\r\nM98 P2000\r\nO2000", true, 2, "1000 MAIN"},
      {"O1000 MAIN\r\nM98 P2000\r\nO2000", false, 2, "1000 MAIN"},
      {"O1000;\r\nM98 P2000\r\nO2000", false, 2, "1000;"},
      {"O1\r\nGOTO 5\r\nN5 5", true, 2, "5 5"},
  };
  for (const Case& c : cases) {
    SetText(c.text, c.withIndex);
    try {
      search.FindDncTarget(c.line, 1);
      ADD_FAILURE() << c.text;
    } catch (const nc_numbers::UnreadableNumber& e) {
      EXPECT_EQ(e.text, c.number) << c.text;
    }
  }
  SetText("O2000\r\nM98 P2000\r\nO1000 MAIN");
  EXPECT_EQ(search.FindDncTarget(2, 1), 1);
  // ";" ends the number of an index item.
  SetText("O1000;\r\nM98 P1000");
  EXPECT_EQ(search.FindDncTarget(2, 1), 1);
}

TEST_F(DncTargetTest, TheIndexIsReadAgainAfterItChanges) {
  SetText("O1\r\nM98 P1000\r\nO1000");
  EXPECT_EQ(search.FindDncTarget(2, 1), 3);
  SetText("O1\r\nM98 P3000\r\nO1000\r\nO3000");
  EXPECT_EQ(search.FindDncTarget(2, 1), 4);
  index.addSentItem(7, "O4000");
  host.lines.push_back("");
  host.lines.push_back("");
  host.lines.push_back("O4000");
  host.lines[1] = "M98 P4000";
  EXPECT_EQ(search.FindDncTarget(2, 1), 7);
}

// While the text is held, a program's sequence numbers are read at its first GOTO and kept, for
// GOTOs on any of its lines; each program is read on its own. Without a hold every GOTO reads anew.
TEST_F(DncTargetTest, SequenceNumbersAreKeptPerProgramWhileTheTextIsHeld) {
  SetText("O1\r\nN10 X1\r\nGOTO 10\r\nGOTO 20\r\nN20 X2\r\nO2\r\nN10 Y1\r\nGOTO 10\r\nN30");
  {
    TDncTargetSearch::TextHold hold(search);
    EXPECT_EQ(search.FindDncTarget(3, 1), 2);
    host.lines[1] = "N11 X1";  // cannot happen while held: shows that the first reading is kept
    EXPECT_EQ(search.FindDncTarget(3, 1), 2);
    EXPECT_EQ(search.FindDncTarget(4, 1), 5);
    EXPECT_EQ(search.FindDncTarget(8, 1), 7);
    host.lines[0] = "GOTO 30";  // the header line belongs to its program
    EXPECT_EQ(search.FindDncTarget(1, 1), 0);
  }
  EXPECT_EQ(search.FindDncTarget(3, 1), 0);  // released: read again, N10 is gone
  EXPECT_EQ(search.FindDncTarget(8, 1), 7);
}

// The jump-target search from the caret's line, through the index and through the lines.
#include <gtest/gtest.h>

#include <string>

#include "editor/breakpoint.h"
#include "editor/jump_search.h"

namespace {
// The exact captions and status texts the search reports, compared byte for byte.
const std::string kJump = "飛び先検索";
const std::string kMain = "ﾒｲﾝﾌﾟﾛｸﾞﾗﾑ検索";
const std::string kCallStatus = "ﾌﾟﾛｸﾞﾗﾑ番号検索中";
const std::string kGotoStatus = "GOTO 先検索中";

// Index items as the extraction makes them from the text.
std::vector<ProgramItem> indexOf(const std::string& text) {
  BufferLines lines(text);
  std::vector<ProgramItem> items;
  extractProgramItems(lines, 0, items);
  return items;
}

// A test name from a case's description.
std::string caseName(std::string n) {
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}
template <typename Info>
std::string pathName(const Info& info) {
  // The suffix tells apart the two runs of each case, one through the index and one through a
  // scan.
  return caseName(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_index" : "_scan");
}

JumpSearchResult search(const std::string& text, int caretLine, bool withIndex) {
  BufferLines lines(text);
  // An empty item list makes `findJumpTarget` scan the lines instead of using the index.
  return findJumpTarget(lines, caretLine, withIndex ? indexOf(text) : std::vector<ProgramItem>{});
}

struct CallCase {
  const char* name;
  std::string text;
  int caretLine;
  int targetLine;          // -1: not found
  std::int64_t length;     // bytes selected (index path: header + 1)
};

class CallSearch : public ::testing::TestWithParam<std::tuple<CallCase, bool>> {};

const std::string kCalls =
    "%\r\n"
    "O0001(MAIN)\r\n"
    "M98 P1000 L2\r\n"
    "M198 P0100\r\n"
    "G65 P9010 A1.\r\n"
    "M98 P2000\r\n"
    "M30\r\n"
    "O100 (ROUGH)\r\n"
    "M99\r\n"
    ":9010\r\n"
    "M99\r\n"
    "O1000(FINISH)\r\n"
    "M99\r\n"
    "%\r\n";

TEST_P(CallSearch, FindsTheCalledHeader) {
  const auto& [c, withIndex] = GetParam();
  JumpSearchResult r = search(c.text, c.caretLine, withIndex);
  EXPECT_EQ(r.status, kCallStatus);
  EXPECT_TRUE(r.clearStatus);
  // A missing called program is reported with the main-program caption, but the status is still
  // cleared.
  if (c.targetLine < 0) {
    EXPECT_FALSE(r.found);
    ASSERT_TRUE(r.message);
    EXPECT_EQ(r.message->caption, kMain);
    EXPECT_EQ(r.message->text, "ﾒｲﾝﾌﾟﾛｸﾞﾗﾑが見当たりません！");
    return;
  }
  ASSERT_TRUE(r.found) << c.name;
  EXPECT_FALSE(r.message);
  EXPECT_EQ(r.line, c.targetLine) << c.name;
  BufferLines lines(c.text);
  // Through a scan the whole header line is selected, so the expected length is that line's byte
  // count.
  std::int64_t header = static_cast<std::int64_t>(lines.line(c.targetLine).size());
  // Through the index the first character of the line break is selected too.
  EXPECT_EQ(r.length, withIndex ? header + 1 : header) << c.name;
  if (withIndex) {
    auto items = indexOf(c.text);
    ASSERT_GE(r.indexItem, 0);
    // The index item's line equals the target plus one, so index items number their lines from 1.
    EXPECT_EQ(items[static_cast<std::size_t>(r.indexItem)].line, c.targetLine + 1);
  } else {
    EXPECT_EQ(r.indexItem, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CallSearch,
    ::testing::Combine(
        ::testing::Values(
            CallCase{"M98 with repeat count", kCalls, 2, 11, 0},
            CallCase{"M198 with leading zeros", kCalls, 3, 7, 0},
            CallCase{"G65 finds a colon header", kCalls, 4, 9, 0},
            CallCase{"missing program", kCalls, 5, -1, 0},
            CallCase{"call below its target", "O1000\r\nM99\r\nO2\r\nM98P1000\r\nM30\r\n", 3, 0, 0},
            CallCase{"a P in a comment on a GOTO line is a call", "O5(P5)\r\nGOTO 10 (P5)\r\nN10\r\n", 1, 0, 0},
            CallCase{"header with blank before the comment", "O1\r\nM98 P1000\r\nO1000 (ROUGH)\r\nM99\r\n", 1, 2, 0}),
        ::testing::Bool()),
    [](const auto& info) { return pathName(info); });

struct MessageCase {
  const char* name;
  std::string text;
  int caretLine;
  std::string caption;
  std::string message;
  std::string status;     // panel 6 during the search
  bool clearStatus;
};

class JumpMessages : public ::testing::TestWithParam<std::tuple<MessageCase, bool>> {};

TEST_P(JumpMessages, EndWithTheirMessageAndLeavePanelSixAsTheyShould) {
  const auto& [c, withIndex] = GetParam();
  JumpSearchResult r = search(c.text, c.caretLine, withIndex);
  EXPECT_FALSE(r.found) << c.name;
  ASSERT_TRUE(r.message) << c.name;
  EXPECT_EQ(r.message->caption, c.caption) << c.name;
  EXPECT_EQ(r.message->text, c.message) << c.name;
  EXPECT_EQ(r.status, c.status) << c.name;
  EXPECT_EQ(r.clearStatus, c.clearStatus) << c.name;
}

// The GOTO is in program O1, while N20 exists only in O2. The search does not cross into the next
// program, so it ends with a caption-less message.
const std::string kTwoPrograms = "O1\r\nN10 G00\r\nGOTO 20\r\nM30\r\nO2\r\nN20\r\nM99\r\n";

// By the table, lines that are not a jump give no status at all. A failed number read or a GOTO
// with no target in the last program clears the status, while macro operands and a target beyond
// the program leave it set.
INSTANTIATE_TEST_SUITE_P(
    Table, JumpMessages,
    ::testing::Combine(
        ::testing::Values(
            MessageCase{"M99 with P", "O1\r\nM99 P10\r\n", 1, kJump, "M99 P... は検索出来ません｡", "", false},
            MessageCase{"M99 alone", "O1\r\nM99\r\n", 1, kJump, "GOTO文､M98文,G65文を選択してください｡", "", false},
            MessageCase{"plain line", "O1\r\nG00 X10.\r\n", 1, kJump, "GOTO文､M98文,G65文を選択してください｡", "", false},
            MessageCase{"macro P", "O1\r\nM98 P#100\r\n", 1, kJump, "ﾏｸﾛ変数は検索出来ません｡", kCallStatus, false},
            MessageCase{"G65 without digits", "O1\r\nG65 P\r\n", 1, kJump, "ﾏｸﾛ変数は検索出来ません｡", kCallStatus, false},
            MessageCase{"GOTO line with an empty P in a comment", "O1\r\nGOTO 10 (P)\r\nN10\r\n", 1, kJump,
                        "ﾏｸﾛ変数は検索出来ません｡", kCallStatus, false},
            MessageCase{"macro GOTO", "O1\r\nGOTO #1\r\nN1\r\n", 1, kJump, "ﾏｸﾛ変数は検索出来ません｡", kGotoStatus, false},
            MessageCase{"GOTO in the last program without its number", "O1\r\nN10\r\nGOTO 20\r\nM30\r\n", 2, kJump,
                        "飛び先が見当たりません！", kGotoStatus, true},
            MessageCase{"GOTO before the next program", kTwoPrograms, 2, "",
                        "同ﾌﾟﾛｸﾞﾗﾑ内のｼｰｹﾝｽ番号20 は\n検索出来ませんでした｡!!", kGotoStatus, false},
            MessageCase{"blank between the call digits", "O1\r\nM98 P10 00\r\nO1000\r\n", 1, kJump,
                        "\"10 00\" は番号として読めません｡", kCallStatus, true},
            MessageCase{"blank between the GOTO digits", "O1\r\nGOTO 1 0\r\nN10\r\n", 1, kJump,
                        "\"1 0\" は番号として読めません｡", kGotoStatus, true},
            MessageCase{"header with a word after its number", "O1\r\nM98 P1000\r\nO1000 MAIN\r\nM99\r\n", 1, kJump,
                        "3行目 \"O1000 MAIN\" の番号が読めないため､検索を中止しました｡", kCallStatus, true},
            MessageCase{"sequence number with a blank between digits", "O1\r\nGOTO 10\r\nN1 0\r\n", 1, kJump,
                        "3行目 \"N1 0\" の番号が読めないため､検索を中止しました｡", kGotoStatus, true},
            MessageCase{"number beyond 32 bits", "O1\r\nM98 P99999999999\r\n", 1, kJump,
                        "\"99999999999\" は番号として読めません｡", kCallStatus, true}),
        ::testing::Bool()),
    [](const auto& info) { return pathName(info); });

TEST(JumpSearch, HeaderEndingInSemicolonIsReadThroughTheIndexButNotByTheScan) {
  const std::string text = "O1\r\nM98 P1000\r\nO1000;\r\nM99\r\n";
  JumpSearchResult viaIndex = search(text, 1, true);
  ASSERT_TRUE(viaIndex.found);
  EXPECT_EQ(viaIndex.line, 2);
  // A scan cannot read the number on "O1000;", so it stops there and names the line, counted from
  // 1.
  JumpSearchResult viaScan = search(text, 1, false);
  EXPECT_FALSE(viaScan.found);
  ASSERT_TRUE(viaScan.message);
  EXPECT_EQ(viaScan.message->text, "3行目 \"O1000;\" の番号が読めないため､検索を中止しました｡");
}

TEST(JumpSearch, EmptyTextDoesNothing) {
  // Empty text gives no hit, no message and no status.
  JumpSearchResult r = search("", 0, false);
  EXPECT_FALSE(r.found);
  EXPECT_FALSE(r.message);
  EXPECT_TRUE(r.status.empty());
}

struct GotoCase {
  const char* name;
  std::string text;
  int caretLine;
  int targetLine;
  std::int64_t length;
};

class GotoSearch : public ::testing::TestWithParam<GotoCase> {};

TEST_P(GotoSearch, SelectsTheSequenceWord) {
  const GotoCase& c = GetParam();
  // GOTO targets are found the same way on both paths, and `indexItem` stays -1 even with an
  // index.
  for (bool withIndex : {false, true}) {
    JumpSearchResult r = search(c.text, c.caretLine, withIndex);
    ASSERT_TRUE(r.found) << c.name;
    EXPECT_EQ(r.line, c.targetLine) << c.name;
    EXPECT_EQ(r.length, c.length) << c.name;
    EXPECT_EQ(r.status, kGotoStatus);
    EXPECT_TRUE(r.clearStatus);
    EXPECT_EQ(r.indexItem, -1);
  }
}

// The length selects the sequence word: "N100" is 4 bytes, "N020" matches GOTO 20 and is 4, and
// "N20#1=5" selects only "N20", 3. A GOTO on the header line still finds N5, 2 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, GotoSearch,
    ::testing::Values(
        GotoCase{"down", "O1\r\nGOTO 100\r\nG01\r\nN100 G00\r\nM30\r\n", 1, 3, 4},
        GotoCase{"up", "O1\r\nN20 G01 X1.\r\nG00\r\nIF [#1 GT 0] GOTO20\r\nM30\r\n", 3, 1, 3},
        GotoCase{"up past another N", "O1\r\nN5\r\nN020\r\nN30\r\nGOTO 20\r\n", 4, 2, 4},
        GotoCase{"second program", "O1\r\nN20\r\nM30\r\nO2\r\nN10\r\nGOTO 20\r\nN20 M05\r\n", 5, 6, 3},
        GotoCase{"N20#1=5 matches GOTO 20", "O1\r\nGOTO 20\r\nN20#1=5\r\n", 1, 2, 3},
        GotoCase{"indented sequence line", "O1\r\nGOTO 7\r\n  N7 G00\r\n", 1, 2, 1},
        GotoCase{"at most twenty characters", "O1\r\nGOTO 1\r\nN1                        X\r\n", 1, 2, 19},
        GotoCase{"text without a header searches from the top", "N10\r\nG00\r\nGOTO 10\r\n", 2, 0, 3},
        GotoCase{"GOTO on the header line", "O1 GOTO 5\r\nN5\r\n", 0, 1, 2}),
    [](const auto& info) { return caseName(info.param.name); });

struct ClickCase {
  const char* name;
  int before;
  int line;
  bool empty;
  int after;
  BreakpointChange change;
};

TEST(Breakpoint, ClickRule) {
  const ClickCase cases[] = {
      {"sets on a line below the first", -1, 5, false, 5, BreakpointChange::Set},
      {"second click clears", 5, 5, false, -1, BreakpointChange::Cleared},
      {"clears even when the line became empty", 5, 5, true, -1, BreakpointChange::Cleared},
      {"never on the first line", -1, 1, false, -1, BreakpointChange::None},
      {"not on an empty line", -1, 4, true, -1, BreakpointChange::None},
      {"another line's mark stays", 5, 7, false, 5, BreakpointChange::None},
  };
  for (const ClickCase& c : cases) {
    int bp = c.before;
    EXPECT_EQ(clickBreakpoint(bp, c.line, c.empty), c.change) << c.name;
    EXPECT_EQ(bp, c.after) << c.name;
  }
}
}  // namespace

// The status is given as the search begins, before the text beyond the caret's line is read.
TEST(JumpStatus, IsGivenBeforeTheSearchReadsTheText) {
  struct CountingLines : TextLines {
    explicit CountingLines(std::string t) : text(std::move(t)), inner(text) {}
    int lineCount() const override { return inner.lineCount(); }
    std::string_view line(int index) const override {
      // Counts every line read, so the test can see how far the search had read when it gave its
      // status. `reads` is `mutable` because `line()` is const.
      ++reads;
      return inner.line(index);
    }
    std::string text;
    BufferLines inner;
    mutable int reads = 0;
  };
  struct Case {
    const char* text;
    int caretLine;
    const std::string& status;
  } cases[] = {
      {"O1\r\nGOTO 20\r\nX1\r\nX2\r\nN20\r\n", 1, kGotoStatus},
      {"O1\r\nM98 P2\r\nX1\r\nX2\r\nO2\r\n", 1, kCallStatus},
  };
  for (const Case& c : cases) {
    CountingLines lines(c.text);
    std::vector<std::pair<std::string, int>> given;
    // The callback records each status together with the number of reads made up to that moment.
    JumpSearchResult r = findJumpTarget(lines, c.caretLine, {},
                                        [&](const std::string& s) { given.emplace_back(s, lines.reads); });
    EXPECT_TRUE(r.found) << c.text;
    ASSERT_EQ(given.size(), 1u) << c.text;
    EXPECT_EQ(given[0].first, c.status);
    EXPECT_LE(given[0].second, 2) << c.text;  // the caret's line (and the empty-text test) only
    // More than three reads in total shows that the search went on reading lines after it gave the
    // status.
    EXPECT_GT(lines.reads, 3) << c.text;
  }
}

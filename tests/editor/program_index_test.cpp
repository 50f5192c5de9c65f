/*
 * Tests the program index: TProgramIndex scans a TextLines view for header lines and keeps
 * ProgramItems holding a one-based line number, a separator and the header text. plan turns a
 * ScanRequest (automatic or manual, a running transfer, automatic indexing off, the first changed
 * line) into nothing, a clear, a full scan or an incremental scan, and run carries that plan out;
 * scan does both in one call. Each case runs over a BufferLines view of one contiguous text and a
 * VectorLines view of separate strings. A randomised test checks that edits tracked by
 * ChangedLines always end in the items that a full extraction gives.
 */
#include "editor/program_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/recording_prompts.h"
#include "util/prompts.h"

namespace {

// A view without a contiguous block, so that the line-by-line paths run as well.
class VectorLines : public TextLines {
 public:
  // An empty list becomes one empty line, matching BufferLines, which reports one line for an
  // empty text.
  explicit VectorLines(std::vector<std::string> lines) : lines_(std::move(lines)) {
    if (lines_.empty()) lines_.emplace_back();
  }
  int lineCount() const override { return static_cast<int>(lines_.size()); }
  // The returned view points into lines_ and stays valid only while this object lives.
  std::string_view line(int i) const override { return lines_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<std::string> lines_;
};

// Lines are joined with CR LF between them and none after the last, so N strings read back as N
// lines; an empty last string makes the text end in a line break.
std::string join(const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) s += "\r\n";
    s += lines[i];
  }
  return s;
}

// The joined text and a view over it, kept alive together.
struct Doc {
  // text is declared before view, and members are built in declaration order, so the view is made
  // over the joined string after it exists; swapping the two members would build the view over an
  // unbuilt string.
  std::string text;
  BufferLines view;
  explicit Doc(const std::vector<std::string>& lines) : text(join(lines)), view(text) {}
};

std::vector<ProgramItem> itemsOf(std::initializer_list<std::pair<int, const char*>> list) {
  std::vector<ProgramItem> v;
  // Scanned items are expected with '-' as separator, also for headers that start with ':'.
  for (auto& [line, header] : list) v.push_back(ProgramItem{line, '-', header});
  return v;
}

// The rule written plainly: every header line, or nothing when the text holds no program start.
std::vector<ProgramItem> referenceItems(const std::vector<std::string>& lines) {
  std::vector<ProgramItem> v;
  // The program start is decided over the whole text first, and only then is each line tested
  // alone, so a line like "OABC" is indexed only when a start such as "O1" exists somewhere.
  if (!hasHeaderStart(join(lines))) return v;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (isHeaderLine(lines[i])) v.push_back(ProgramItem{static_cast<int>(i) + 1, '-', lines[i]});
  return v;
}

// firstChangedLine -1 stands for no known change, which the planner treats as a full scan of a
// built index.
ScanRequest manual(int firstChanged = -1) {
  ScanRequest r;
  r.automatic = false;
  r.firstChangedLine = firstChanged;
  return r;
}

// Only the changed line is set; automatic keeps its default, under which automatic indexing can be
// turned off by noAutoIndex.
ScanRequest automatic(int firstChanged = -1) {
  ScanRequest r;
  r.firstChangedLine = firstChanged;
  return r;
}

}  // namespace

TEST(ProgramItemText, FormatAndParse) {
  // The line number is zero-padded to five digits; wider numbers keep all their digits, as 123456
  // shows.
  EXPECT_EQ(programItemText(12, '-', "O1000(MAIN)"), "00012-O1000(MAIN)");
  EXPECT_EQ(programItemText(99999, '-', "O1"), "99999-O1");
  EXPECT_EQ(programItemText(123456, '-', "O1"), "123456-O1");
  EXPECT_EQ(programItemText(7, ':', ":7 "), "00007::7 ");

  struct Case { const char* text; bool ok; int line; char sep; const char* header; };
  // Parsing takes digits up to the first '-' or ':'; later separators belong to the header
  // ("O1-2", ":7 "). No digits, no separator, or a number beyond int fails, and text() must give
  // back the exact input.
  const Case cases[] = {
      {"00012-O1000(MAIN)", true, 12, '-', "O1000(MAIN)"},
      {"123456-O1", true, 123456, '-', "O1"},
      {"00007::7 ", true, 7, ':', ":7 "},
      {"00003:L100", true, 3, ':', "L100"},
      {"00001-", true, 1, '-', ""},
      {"00012-O1-2", true, 12, '-', "O1-2"},
      {"", false, 0, 0, ""},
      {"-O1", false, 0, 0, ""},
      {"00012", false, 0, 0, ""},
      {"00012O1", false, 0, 0, ""},
      {"99999999999-O1", false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    auto item = parseProgramItem(c.text);
    ASSERT_EQ(item.has_value(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(item->line, c.line) << c.text;
    EXPECT_EQ(item->separator, c.sep) << c.text;
    EXPECT_EQ(item->header, c.header) << c.text;
    EXPECT_EQ(item->text(), c.text);
  }
}

TEST(HeaderStart, Cases) {
  struct Case { std::string text; bool expected; };
  // farColon puts ":5" after 200000 'O's, none of which is followed by a digit; 300000 'O's alone
  // hold no start at all.
  std::string farStart(64 * 1024 - 1, 'X');
  farStart += "O1";  // letter at the end of one chunk, digit in the next
  std::string farColon(200000, 'O');
  farColon += ":5";
  // A start is 'O' or ':' directly followed by a digit anywhere in a line ("GOTO1", "X:0Y"); a
  // lower-case 'o', a line break between them, or ':' after 'O' with nothing behind it do not
  // count.
  const Case cases[] = {
      {"", false}, {"O", false}, {"O0", true}, {"GOTO1", true}, {":9", true}, {"X:0Y", true},
      {"o1000", false}, {"O\r\n1", false}, {"OA\r\n:B", false}, {"O:", false},
      {farStart, true}, {farColon, true}, {std::string(300000, 'O'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hasHeaderStart(c.text), c.expected) << c.text.substr(0, 20);
    BufferLines buffer(c.text);
    // The string overload and the BufferLines overload must agree, chunk boundary included.
    EXPECT_EQ(hasHeaderStart(buffer), c.expected);
  }
  // The VectorLines view has no contiguous block, so a start split over two lines ("O" then "1")
  // must not be joined.
  EXPECT_TRUE(hasHeaderStart(VectorLines({"G0", "N1GOTO2"})));
  EXPECT_FALSE(hasHeaderStart(VectorLines({"O", "1"})));
}

TEST(BufferLinesView, LinesAndBlocks) {
  BufferLines v("O1\r\nG0\nX\r\r\n\r\nlast\r");
  ASSERT_EQ(v.lineCount(), 5);
  EXPECT_EQ(v.line(0), "O1");
  EXPECT_EQ(v.line(1), "G0");
  EXPECT_EQ(v.line(2), "X\r");
  EXPECT_EQ(v.line(3), "");
  EXPECT_EQ(v.line(4), "last\r");
  // textFrom gives the bytes from the start of a line to the end of the text; textFrom(lineCount)
  // is empty.
  EXPECT_EQ(*v.textFrom(3), "\r\nlast\r");
  EXPECT_EQ(*v.textFrom(5), "");

  BufferLines empty("");
  // An empty text still has one line; "\r\n" has two empty lines and so is not an empty text.
  EXPECT_EQ(empty.lineCount(), 1);
  EXPECT_TRUE(isEmptyText(empty));
  EXPECT_FALSE(isEmptyText(BufferLines("\r\n")));

  // Over a table kept by the buffer's owner.
  const std::string text = "A\r\nBB\r\nC";
  const std::vector<std::size_t> starts = {0, 3, 7};
  BufferLines external(text, 3, [&](int i) { return starts[static_cast<std::size_t>(i)]; });
  EXPECT_EQ(external.line(1), "BB");
  EXPECT_EQ(external.line(2), "C");
  EXPECT_EQ(*external.textFrom(1), "BB\r\nC");
}

TEST(Extraction, TextCases) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<ProgramItem> items;
    const char* prefix;
  };
  // A header starts in the first column with 'O' or ':' and at least one more character, digits
  // not required, and is kept untrimmed. Nothing is indexed without a program start. The prefix is
  // the first character of the first item.
  const Case cases[] = {
      {"GOTO1 only", {"G00X0", "N10GOTO1", "M30"}, {}, ""},
      {"lower-case o", {"o1000", "G00", "o2000"}, {}, ""},
      {"lower-case o beside a header", {"o1000", "O2000", "%"}, itemsOf({{2, "O2000"}}), "O"},
      {"consecutive headers", {"%", "O1000", "O2000", "G0"},
       itemsOf({{2, "O1000"}, {3, "O2000"}}), "O"},
      {"single O", {"O", "O1", "G0"}, itemsOf({{2, "O1"}}), "O"},
      {"O in the middle", {"G0 O1", " O2", "(O3)"}, {}, ""},
      {"colon first, then O", {":1000(SUB)", "G0", "O2000(FOO)", ":3000"},
       itemsOf({{1, ":1000(SUB)"}, {3, "O2000(FOO)"}, {4, ":3000"}}), ":"},
      {"O first, then colon", {"O2000", ":1000 (SUB)", "M99"},
       itemsOf({{1, "O2000"}, {2, ":1000 (SUB)"}}), "O"},
      {"header without digits", {"OABC", "G0", "O1"}, itemsOf({{1, "OABC"}, {3, "O1"}}), "O"},
      {"multi-byte header", {"Oあ", "O1(ﾒｲﾝ)"}, itemsOf({{1, "Oあ"}, {2, "O1(ﾒｲﾝ)"}}), "O"},
      {"kept untrimmed", {"O1 ", "G0", "O2\t"}, itemsOf({{1, "O1 "}, {3, "O2\t"}}), "O"},
      {"last line header", {"G0", "O9"}, itemsOf({{2, "O9"}}), "O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = join(c.lines);
    // The contiguous path and the line-by-line path must agree.
    BufferLines buffer(text);
    VectorLines vector(c.lines);
    for (const TextLines* view : {static_cast<const TextLines*>(&buffer),
                                  static_cast<const TextLines*>(&vector)}) {
      TProgramIndex index;
      ScanOutcome out = index.scan(*view, automatic());
      EXPECT_TRUE(out.ran);
      EXPECT_TRUE(index.Complete);
      EXPECT_EQ(index.items(), c.items);
      EXPECT_EQ(index.Prefix, c.prefix);
      // The line count is recorded because every scan here is automatic.
      EXPECT_EQ(index.LineCountAtScan, static_cast<int>(c.lines.size()));
    }
  }
}

TEST(Extraction, LineEndsLfOnly) {
  TProgramIndex index;
  BufferLines text("O1\nG0\nO\r\n:2\n");
  // "O\r\n" reads as a bare "O" once its CR is dropped, so it is no header, while the LF-ended
  // lines around it still are.
  index.scan(text, manual());
  EXPECT_EQ(index.items(), itemsOf({{1, "O1"}, {4, ":2"}}));
}

TEST(Extraction, ViewThatEndsLinesAtALoneCr) {
  // The editor's own table also ends a line at a lone CR; its line numbers must hold.
  const std::string text = "G0\rO1\r\nG1\rO2";
  const std::vector<std::size_t> starts = {0, 3, 7, 10};
  // The offsets 0, 3, 7 and 10 end the first and third lines at a lone CR, giving "G0", "O1", "G1"
  // and "O2".
  BufferLines view(text, 4, [&](int i) { return starts[static_cast<std::size_t>(i)]; });
  TProgramIndex index;
  index.scan(view, manual());
  EXPECT_EQ(index.items(), itemsOf({{2, "O1"}, {4, "O2"}}));
  index.scan(view, manual(3));
  EXPECT_EQ(index.items(), itemsOf({{2, "O1"}, {4, "O2"}}));
}

TEST(Extraction, LineNumbersBeyond99999KeepTheirDigits) {
  std::vector<std::string> lines(100005, "G01X1.");
  lines[2] = "O0001";
  lines[100002] = "O0002(END)";
  Doc textDoc(lines);
  const BufferLines& text = textDoc.view;
  TProgramIndex index;
  index.scan(text, automatic());
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.items()[1].text(), "100003-O0002(END)");
  EXPECT_EQ(parseProgramItem(index.items()[1].text())->line, 100003);
  // itemForLine takes a one-based line and gives the last item at or above it.
  EXPECT_EQ(index.itemForLine(100004), 1);
  EXPECT_EQ(index.itemForLine(99999), 0);
}

TEST(ScanPlan, Decisions) {
  const std::string withHeaders = join({"O1", "G0", "O2", "G1"});
  BufferLines text(withHeaders);
  BufferLines noStart("o1\r\nGOTO\r\n");
  BufferLines empty("");

  TProgramIndex fresh;
  EXPECT_EQ(fresh.plan(text, automatic()).action, ScanAction::Full);
  // An empty index always plans a full scan, even with a changed line.
  EXPECT_EQ(fresh.plan(text, automatic(2)).action, ScanAction::Full);  // empty index: all of it

  TProgramIndex built;
  built.scan(text, automatic());
  EXPECT_EQ(built.plan(text, automatic()).action, ScanAction::Full);
  ScanPlan p = built.plan(text, automatic(2));
  EXPECT_EQ(p.action, ScanAction::Incremental);
  EXPECT_EQ(p.fromLine, 2);
  // An index with items scans incrementally from the changed line, clamped to the line count (99
  // becomes 4); with no changed line it plans a full scan.
  EXPECT_EQ(built.plan(text, automatic(99)).fromLine, 4);
  EXPECT_EQ(built.plan(empty, automatic(0)).action, ScanAction::Clear);
  // An empty text or one without a program start plans a clear.
  EXPECT_EQ(built.plan(noStart, automatic(0)).action, ScanAction::Clear);

  ScanRequest r = automatic(1);
  r.transferRunning = true;
  // A running transfer holds back automatic and manual scans alike.
  EXPECT_EQ(built.plan(text, r).action, ScanAction::None);
  r.automatic = false;
  EXPECT_EQ(built.plan(text, r).action, ScanAction::None);

  ScanRequest off = automatic(1);
  off.noAutoIndex = true;
  // Turning automatic indexing off stops automatic scans only.
  EXPECT_EQ(built.plan(text, off).action, ScanAction::None);
  EXPECT_EQ(built.plan(empty, off).action, ScanAction::None);
  off.automatic = false;  // the manual button still works
  EXPECT_EQ(built.plan(text, off).action, ScanAction::Incremental);
}

TEST(ScanPlan, SkippedScanLeavesIndexAndFlag) {
  BufferLines text("O1\r\nG0");
  TProgramIndex index;
  ScanRequest r = automatic();
  r.noAutoIndex = true;
  // A plan of None leaves everything untouched: no items, Complete still false, no line count.
  ScanOutcome out = index.scan(text, r);
  EXPECT_FALSE(out.ran);
  EXPECT_FALSE(index.Complete);
  EXPECT_TRUE(index.empty());
  EXPECT_EQ(index.LineCountAtScan, 0);
}

TEST(ScanPlan, NoProgramStartGivesEmptyCompleteIndex) {
  TProgramIndex index;
  index.Prefix = "O";
  BufferLines before("O1\r\nO2");
  // Two items exist before each later scan, so the clear has something to remove.
  index.scan(before, automatic());
  ASSERT_EQ(index.size(), 2u);
  for (const char* text : {"G0\r\nGOTOX\r\no1", ""}) {
    index.Complete = false;  // as a send that opened a file would set it
    BufferLines after(text);
    ScanOutcome out = index.scan(after, manual(0));
    EXPECT_TRUE(out.ran);
    EXPECT_TRUE(index.empty());
    EXPECT_TRUE(index.Complete);
    EXPECT_EQ(index.Prefix, "O");
    EXPECT_EQ(index.LineCountAtScan, 2);  // only the automatic scan stores it
  }
  // Header lines without any program start are not indexed either.
  BufferLines digitless("OABC\r\n:X");
  index.scan(digitless, automatic());
  EXPECT_TRUE(index.empty());
}

// What the program lists compare an index with.
TEST(FreshItems, AsAFullScanGivesThem) {
  // The texts cover headers with a start, headers without one, a start with only a bare "O", and
  // an empty text.
  for (const char* text : {"%\r\nO1\r\nG0\r\n:2(A)\r\nOX\r\n", "OABC\r\n:X", "G0 GOTO1\r\nO", ""}) {
    BufferLines lines(text);
    TProgramIndex index;
    index.scan(lines, manual());
    EXPECT_EQ(freshProgramItems(lines), index.items()) << text;
  }
}

TEST(ScanPlan, PrefixDecidedOnlyByAnEmptyIndex) {
  TProgramIndex index;
  // The prefix is chosen from the first item only when a scan starts on an empty index, replacing
  // what was typed; clear() empties it again.
  index.Prefix = "O";  // typed before the first scan
  BufferLines colon(":1\r\nO2");
  index.scan(colon, automatic());
  EXPECT_EQ(index.Prefix, ":");
  BufferLines letter("O2\r\n:1");
  index.scan(letter, automatic());  // items present: full rescan, prefix kept
  EXPECT_EQ(index.Prefix, ":");
  EXPECT_EQ(index.items(), itemsOf({{1, "O2"}, {2, ":1"}}));
  index.clear();
  EXPECT_EQ(index.Prefix, "");
  index.scan(letter, automatic());
  EXPECT_EQ(index.Prefix, "O");
}

TEST(ScanPlan, IncrementalKeepsItemsAboveTheChange) {
  std::vector<std::string> lines = {"O1", "G0", "O2", "G0", "O3", "G0", "O4"};
  TProgramIndex index;
  Doc firstDoc(lines);
  const BufferLines& first = firstDoc.view;
  index.scan(first, automatic());
  // Three lines deleted just above the caret on line 6 (0-based 5).
  lines.erase(lines.begin() + 2, lines.begin() + 5);
  Doc secondDoc(lines);
  const BufferLines& second = secondDoc.view;
  ScanOutcome out = index.scan(second, automatic(2));
  EXPECT_EQ(out.keptItems, 1u);
  EXPECT_EQ(index.items(), itemsOf({{1, "O1"}, {4, "O4"}}));
  EXPECT_EQ(index.LineCountAtScan, 4);
}

TEST(ScanPlan, SentItemsForceAFullExtraction) {
  BufferLines text("O1\r\nL5\r\nG0\r\nO2");
  TProgramIndex index;
  // Sent items take ':' as separator, as the text "00002:L5" shows.
  index.addSentItem(1, "O1");
  index.addSentItem(2, "L5");
  index.addSentItem(4, "O2");
  EXPECT_EQ(index.items()[1].text(), "00002:L5");
  ScanPlan p = index.plan(text, automatic(3));
  // Any sent item in the index forces a full scan, even when a changed line is known.
  EXPECT_EQ(p.action, ScanAction::Full);
  index.run(text, p, true);
  // The full run replaces the sent items: "L5" is no header and goes, and O1 and O2 come back with
  // '-'.
  EXPECT_EQ(index.items(), itemsOf({{1, "O1"}, {4, "O2"}}));
  EXPECT_EQ(index.plan(text, automatic(3)).action, ScanAction::Incremental);
}

TEST(ItemForLine, AboveAtBetweenBelow) {
  TProgramIndex index;
  // An empty index gives -1.
  EXPECT_EQ(index.itemForLine(5), -1);
  Doc textDoc(std::vector<std::string>{"G0", "G0", "O1", "", "", "", "", "", "", "O2", "G0", "O3"});
  const BufferLines& text = textDoc.view;
  index.scan(text, automatic());  // headers on lines 3, 10 and 12
  struct Case { int line; int item; };
  const Case cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {9, 0}, {10, 1}, {11, 1},
                        {12, 2}, {13, 2}, {1000, 2}, {0, 0}, {-5, 0}};
  for (const Case& c : cases) EXPECT_EQ(index.itemForLine(c.line), c.item) << c.line;
}

TEST(StaleItems, EditedMovedAndRemoved) {
  TProgramIndex index;
  Doc beforeDoc(std::vector<std::string>{"O1", "G0", "O2(A)", "G0", "O3"});
  const BufferLines& before = beforeDoc.view;
  index.scan(before, automatic());
  Doc afterDoc(std::vector<std::string>{"O1", "G0", "O2(B)", "G0"});
  const BufferLines& after = afterDoc.view;
  // An item is stale when its line now holds other text or lies beyond the text; an index past the
  // items is not stale.
  EXPECT_FALSE(index.isStale(0, after));
  EXPECT_TRUE(index.isStale(1, after));   // header edited
  EXPECT_TRUE(index.isStale(2, after));   // line gone
  EXPECT_FALSE(index.isStale(3, after));  // no such item
  index.removeItem(1);
  EXPECT_EQ(index.items(), itemsOf({{1, "O1"}, {5, "O3"}}));
  EXPECT_EQ(index.itemForLine(3), 0);
}

TEST(ProgramRange, Cases) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int caret;
    bool found;
    int start;
    int end;
    std::int64_t length;
  };
  // Lines and caret are 0-based and the end line is exclusive. A range runs from the header at or
  // above the caret, which may be indented and may be a bare "O" or ":", to the next header in the
  // first column. The length counts bytes with each CR LF inside the range: "O2\r\n" 4 +
  // "G01X1.\r\n" 8 + "M30" 3 = 15, and "O1(ﾒｲﾝ)" is 13 UTF-8 bytes.
  const Case cases[] = {
      {"last program to the end", {"O1", "G0", "O2", "G01X1.", "M30"}, 3, true, 2, 5, 4 + 8 + 3},
      {"first program to the next header", {"O1", "G0", "O2", "M30"}, 1, true, 0, 2, 4 + 4},
      {"caret on the header", {"G0", "O1", "G0"}, 1, true, 1, 3, 4 + 2},
      {"caret above every header", {"G0", "G1", "O1"}, 1, false, 0, 0, 0},
      {"indented header", {"%", "  O1", "G0", "O2"}, 2, true, 1, 3, 6 + 4},
      {"single O and colon count", {"O", "G0", ":", "G1"}, 1, true, 0, 2, 3 + 4},
      {"indented next header does not stop", {"O1", " O2", "G0"}, 0, true, 0, 3, 4 + 5 + 2},
      {"text ending in a line break", {"O1", "G0", ""}, 1, true, 0, 3, 4 + 4},
      {"multi-byte bytes", {"O1(ﾒｲﾝ)", "あ"}, 1, true, 0, 2, 13 + 2 + 3},
      {"caret beyond the text", {"O1", "G0"}, 9, true, 0, 2, 4 + 2},
      {"empty text", {""}, 0, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Doc textDoc(c.lines);
  const BufferLines& text = textDoc.view;
    auto range = programRangeAt(text, c.caret);
    ASSERT_EQ(range.has_value(), c.found);
    if (!c.found) continue;
    EXPECT_EQ(range->startLine, c.start);
    EXPECT_EQ(range->endLine, c.end);
    EXPECT_EQ(range->length, c.length);
  }
}


TEST(AbortExtraction, OnlyAbortWithCountZeroActs) {
  // The fake answers IDOK to every prompt and records what was shown.
  RecordingPrompts fake{IDOK};
  setPromptService(&fake);
  ::unsetenv("TESVOV3_PROMPTS");
  TProgramIndex index;
  BufferLines text("O1");
  index.scan(text, automatic());
  index.Complete = false;
  // Without the flag, or with a count other than 0, nothing is shown and Complete stays false.
  EXPECT_EQ(abortExtraction(index, false, 0), 0);
  EXPECT_EQ(abortExtraction(index, true, 1), 0);
  EXPECT_FALSE(index.Complete);
  EXPECT_TRUE(fake.shown.empty());
  LastAnswer = 0;
  // With the flag and a count of 0 an error prompt is shown, the index is marked complete with its
  // items kept, 1 is returned and the answer is stored in LastAnswer.
  EXPECT_EQ(abortExtraction(index, true, 0), 1);
  EXPECT_TRUE(index.Complete);
  EXPECT_EQ(index.size(), 1u);
  EXPECT_EQ(LastAnswer, IDOK);
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].caption, "中止");
  EXPECT_EQ(fake.shown[0].text, "ﾌﾟﾛｸﾞﾗﾑ番号検索を中止します｡");
  EXPECT_EQ(fake.shown[0].icon, PromptIcon::Error);
  setPromptService(nullptr);
}

// Incremental extraction driven by the changed-line tracking must always give what a full
// extraction of the same text gives, whatever edits came in between.
TEST(IncrementalExtraction, MatchesFullExtractionOverRandomEdits) {
  // The pool covers each rule: headers with ':' and 'O', a lower-case 'o', bare "O" and ":", a
  // digitless header, an indented one, 'O' in a comment, starts inside GOTO and "X:1", empty lines
  // and a multi-byte header.
  const std::vector<std::string> pool = {
      "O1000(MAIN)", ":2000", "O0001", "o3000", "O", ":", "OABC", " O4000", "G01X10.Y-5.F200",
      "N100GOTO1", "(TOOL O5 T0101)", "", "M98P2000", "M99", "%", "G00Z100.", "Oあ", "X:1"};
  int incrementalScans = 0;
  // Fixed seeds make each run repeat exactly; a failure names its seed and round.
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto randomLine = [&] { return pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))]; };

    std::vector<std::string> lines;
    for (int i = 0, n = 1 + pick(60); i < n; ++i) lines.push_back(randomLine());
    TProgramIndex index;
    ChangedLines changed;

    for (int round = 0; round < 60; ++round) {
      // Several edits anywhere before the next scan.
      for (int e = 0, edits = 1 + pick(5); e < edits; ++e) {
        const int n = static_cast<int>(lines.size());
        const int at = pick(n);
        // Each edit notes its first changed 0-based line, and ChangedLines keeps the earliest one
        // across the edits of a round.
        switch (pick(7)) {
          case 0:  // insert lines before `at`
            for (int k = 0, m = 1 + pick(3); k < m; ++k) lines.insert(lines.begin() + at, randomLine());
            changed.note(at);
            break;
          case 1: {  // delete lines from `at`
            // A one-line text is emptied rather than removed, so at least one line stays.
            if (n == 1) { lines[0].clear(); changed.note(0); break; }
            // The count is capped at the lines left from at.
            const int m = std::min(1 + pick(4), n - at);
            lines.erase(lines.begin() + at, lines.begin() + at + m);
            // An empty list becomes one empty line, matching what VectorLines and BufferLines
            // show.
            if (lines.empty()) lines.emplace_back();
            // Deleting the last lines starts at the line end before them.
            changed.note(at + m >= n && at > 0 ? at - 1 : at);
            break;
          }
          case 2:  // change a line in place
            lines[static_cast<std::size_t>(at)] = randomLine();
            changed.note(at);
            break;
          case 3: {  // break a line in two
            std::string& s = lines[static_cast<std::size_t>(at)];
            // The cut runs from 0 to the full length, so either part may come out empty.
            const std::size_t cut = s.empty() ? 0 : static_cast<std::size_t>(pick(static_cast<int>(s.size()) + 1));
            std::string tail = s.substr(cut);
            s.resize(cut);
            lines.insert(lines.begin() + at + 1, tail);
            changed.note(at);
            break;
          }
          case 4:  // join a line with the next one
            if (at + 1 < n) {
              // On the last line there is nothing to join, but the line is still noted as changed.
              lines[static_cast<std::size_t>(at)] += lines[static_cast<std::size_t>(at) + 1];
              lines.erase(lines.begin() + at + 1);
            }
            changed.note(at);
            break;
          case 5:  // a character typed at the start of a line
            // One of 'O', ':', 'G' or '1' is typed, which can make or unmake a header or a program
            // start.
            lines[static_cast<std::size_t>(at)].insert(0, 1, "O:G1"[pick(4)]);
            changed.note(at);
            break;
          default:  // a character deleted at the start of a line
            if (!lines[static_cast<std::size_t>(at)].empty()) lines[static_cast<std::size_t>(at)].erase(0, 1);
            changed.note(at);
            break;
        }
      }

      const std::string text = join(lines);
      BufferLines buffer(text);
      VectorLines vector(lines);
      // Every third round reads through VectorLines, the others through BufferLines, so
      // incremental scans run on both paths.
      const TextLines& view = round % 3 == 0 ? static_cast<const TextLines&>(vector) : buffer;

      // Now and then the user picks an item whose line was edited; a stale one goes silently.
      if (round % 2 == 1 && !index.empty()) {
        // An item is removed silently between scans without noting a change, and the next scan
        // must still match the reference.
        const int i = pick(static_cast<int>(index.size()));
        if (index.isStale(i, view)) index.removeItem(i);
      }

      ScanRequest request = round % 4 == 0 ? manual(changed.first()) : automatic(changed.first());
      // Rounds 5, 18, 31, 44 and 57 plan nothing, so their edits stay pending and add to the next
      // round's.
      request.transferRunning = round % 13 == 5;  // a running transfer holds the scan back
      const ScanPlan plan = index.plan(view, request);
      if (plan.action == ScanAction::Incremental) ++incrementalScans;
      ScanOutcome out = index.run(view, plan, request.automatic);
      if (!out.ran) continue;
      // The change record is cleared only after a scan ran, so a held-back round's first changed
      // line is carried forward.
      changed.reset();

      const std::vector<ProgramItem> expected = referenceItems(lines);
      ASSERT_EQ(index.items(), expected) << "seed " << seed << " round " << round;
      ASSERT_TRUE(index.Complete);
      TProgramIndex full;
      // A fresh full scan of the same text must agree too, so the reference rule and the index
      // cannot drift apart.
      full.scan(buffer, manual());
      ASSERT_EQ(full.items(), expected) << "seed " << seed << " round " << round;
    }
  }
  // Out of at most 2400 scans, more than 1000 must have taken the incremental path.
  EXPECT_GT(incrementalScans, 1000);  // the comparison is about the incremental path
}

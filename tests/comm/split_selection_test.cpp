/*
 * Tests how program headers in a text are listed for split saving and for sending a selection, how
 * unmarked rows fill a skip list kept sorted by line, and how the [Sub] section of an INI file is
 * read and written. One parameterized test takes each case from a static table. It builds a
 * BufferLines from the case's text and picks an index: the stale one if given, else an extracted
 * or empty one. It then compares both entry lists, reduced to text and line, with the expected
 * rows.
 */
#include "comm/split_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "editor/program_index.h"
#include "editor/text_lines.h"
#include "util/cp932.h"

namespace {

// Holds only the text and line of an entry, so whole lists compare with EXPECT_EQ; any other field
// of the entry plays no part in the check.
struct Row {
  std::string text;
  int line;
};

// Converts entries to rows in the same order, so the comparison also checks the order of the
// listing.
std::vector<Row> rows(const std::vector<ProgramEntry>& entries) {
  std::vector<Row> r;
  for (const ProgramEntry& e : entries) r.push_back({e.text, e.line});
  return r;
}

// Needed by EXPECT_EQ on vectors of Row; the stream operator prints "line:text" in failure
// messages.
bool operator==(const Row& a, const Row& b) { return a.text == b.text && a.line == b.line; }
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.line << ":" << r.text; }

std::vector<ProgramItem> indexOf(const TextLines& lines) {
  std::vector<ProgramItem> items;
  extractProgramItems(lines, 0, items);
  return items;
}

// When stale is non-empty it is used and useIndex is ignored; empty split or send means no entry
// is expected.
struct EntryCase {
  const char* name = "";
  std::string text{};
  bool useIndex = true;              // the index as an extraction gives it, or empty
  std::vector<ProgramItem> stale{};  // an index given instead (not matching the text)
  std::vector<Row> split{};
  std::vector<Row> send{};
};

const std::vector<EntryCase>& entryCases() {
  static const std::vector<EntryCase> kCases = {
      {.name = "Indexed",
       .text = "%\nO1000(MAIN)\nG90\nM30\n%\nO2000\nM99\n",
       .split = {{"00002-O1000(MAIN)", 2}, {"00006-O2000", 6}},
       .send = {{"O1000(MAIN)", 2}, {"O2000", 6}}},
      {.name = "SameHeaderTwice",
       .text = "O1000\nM99\nO1000\nM99\n",
       .split = {{"00001-O1000", 1}, {"00003-O1000", 3}},
       .send = {{"O1000", 1}, {"O1000", 3}}},
      // Without a program start the index stays empty: the send lists the lines that start with
      // "O", ":" or "L".
      {.name = "NoProgramStartTakesOColonAndLButNotTheLast",
       .text = "OA\nG0\n:B\nL3\n o4000\nO(C)",
       .useIndex = false,
       .send = {{"OA", 1}, {":B", 3}, {"L3", 4}}},
      {.name = "NoProgramStartFinalLineBreakIsNoLine",
       .text = "L1000\nG0\nL2000\n",
       .useIndex = false,
       .send = {{"L1000", 1}}},
      // An index not yet scanned is no reason to guess at headers.
      {.name = "EmptyIndexOfATextWithProgramsIsRescanned",
       .text = "O1000\nG0\n:2000\nL3\n o4000\nO5000",
       .useIndex = false,
       .split = {{"00001-O1000", 1}, {"00003-:2000", 3}, {"00006-O5000", 6}},
       .send = {{"O1000", 1}, {":2000", 3}, {"O5000", 6}}},
      {.name = "EmptyIndexSingleLetterHeader", .text = "O\nM30\n", .useIndex = false, .send = {{"O", 1}}},
      {.name = "EmptyText", .text = "", .useIndex = false},
      {.name = "StaleIndexIsRescanned",
       .text = "G0\nO1000\nM30\nO2000\nM99\n",
       .stale = {{1, '-', "O1000"}, {3, '-', "O2000"}},
       .split = {{"00002-O1000", 2}, {"00004-O2000", 4}},
       .send = {{"O1000", 2}, {"O2000", 4}}},
      {.name = "AHeaderAddedSinceTheScanIsListed",
       .text = "O1000\nM30\nO2000\nM99\nO3000\nG92\nM30\n",
       .stale = {{1, '-', "O1000"}, {3, '-', "O2000"}},
       .split = {{"00001-O1000", 1}, {"00003-O2000", 3}, {"00005-O3000", 5}},
       .send = {{"O1000", 1}, {"O2000", 3}, {"O3000", 5}}},
      {.name = "SentItemsKeepTheirSeparator",
       .text = "O1000\nM30\n",
       .stale = {{1, ':', "O1000"}},
       .split = {{"00001:O1000", 1}},
       .send = {{"O1000", 1}}},
  };
  return kCases;
}

class EntryCases : public ::testing::TestWithParam<EntryCase> {};

// The same items feed both listings, so each case checks split and send against one index.
TEST_P(EntryCases, ListThePrograms) {
  const EntryCase& c = GetParam();
  BufferLines lines(c.text);
  // Index choice: a given stale index first, otherwise an extraction or an empty vector, as
  // useIndex says.
  std::vector<ProgramItem> items =
      c.stale.empty() ? (c.useIndex ? indexOf(lines) : std::vector<ProgramItem>{}) : c.stale;
  EXPECT_EQ(rows(splitSaveEntries(items, lines)), c.split);
  EXPECT_EQ(rows(selectionSendEntries(items, lines)), c.send);
}

// Each case is named by its name field, so names must be unique and valid as test names.
INSTANTIATE_TEST_SUITE_P(All, EntryCases, ::testing::ValuesIn(entryCases()),
                         [](const ::testing::TestParamInfo<EntryCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ProgramSelection, SixDigitLinesKeepTheirNumber) {
  std::string text = "O1000\n";
  for (int i = 0; i < 123'456; ++i) text += "G01X1\n";
  text += "O2000\nM99\n";
  BufferLines lines(text);
  // The index comes from a real extraction, so the line is the one the scan reports.
  const auto split = splitSaveEntries(indexOf(lines), lines);
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(split[1].text, "123458-O2000");
  EXPECT_EQ(split[1].line, 123'458);
}

TEST(ProgramSelection, UnmarkedRowsByLine) {
  const std::vector<ProgramEntry> entries = {
      {"O1000", 1, "O1000"}, {"O1000", 3, "O1000"}, {"O2000", 100'001, "O2000"}, {"O3000", 5, "O3000"}};
  ProgramSkipList list;
  list.add(77, "old");
  EXPECT_EQ(takeUnmarked(entries, {true, false, false, true}, list), 2u);
  EXPECT_EQ(list.count(), 2u);
  EXPECT_FALSE(list.excludes(1));
  EXPECT_TRUE(list.excludes(3));
  EXPECT_FALSE(list.excludes(5));
  EXPECT_TRUE(list.excludes(100'001));
  EXPECT_FALSE(list.excludes(10'000));  // the first five digits of 100001 name no program
  EXPECT_FALSE(list.excludes(77));
  // The entry stores the line with the program's text, and the lowest line comes first.
  EXPECT_EQ(list.entries().front(), (ExcludedProgram{3, "O1000"}));

  // No marks lists all four and returns 0; all marks leave the list empty and return 4.
  EXPECT_EQ(takeUnmarked(entries, {false, false, false, false}, list), 0u);
  EXPECT_EQ(list.count(), 4u);
  EXPECT_EQ(takeUnmarked(entries, {true, true, true, true}, list), 4u);
  EXPECT_TRUE(list.empty());
}

// Entries come out sorted by line whatever the order of adding, a duplicate line stays twice, and
// excludes matches only exact lines.
TEST(ProgramSelection, SkipListIsSortedWhateverTheOrderOfAdding) {
  ProgramSkipList list;
  for (int line : {50, 3, 999'999, 20, 3}) list.add(line, "");
  std::vector<int> lines;
  for (const auto& e : list.entries()) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 3, 20, 50, 999'999}));
  for (int line : {3, 20, 50, 999'999}) EXPECT_TRUE(list.excludes(line));
  for (int line : {0, 4, 51, 1'000'000}) EXPECT_FALSE(list.excludes(line));
}

// A missing file gives the defaults: a non-empty folder other than "C:" and every flag off.
TEST(SubSection, DefaultsWhenMissing) {
  TempFolder dir;
  const SubSettings s = readSubSettings(dir.file("TesvoV3.INI"));
  EXPECT_FALSE(s.DirPath.empty());
  EXPECT_NE(s.DirPath, "C:");
  EXPECT_FALSE(s.AddFirstPercent);
  EXPECT_FALSE(s.AddLastPercent);
  EXPECT_FALSE(s.NumberFiles);
  // Reading alone never creates the file.
  EXPECT_FALSE(fileExists(dir.file("TesvoV3.INI")));
}

// The section name is found whatever its case, and flags are read as integers: F_Set=2 sets the
// first flag, 0 clears one and the non-number "x" gives false; [Main] keys are not taken.
TEST(SubSection, ReadsFlagsAsIntegers) {
  TempFolder dir;
  writeBytes(dir.file("TesvoV3.INI"),
             "[Main]\r\nTop=1\r\n[sub]\r\nDirPath=/srv/nc\r\nF_Set=2\r\nB_Set=0\r\nN_Set=x\r\n");
  const SubSettings s = readSubSettings(dir.file("TesvoV3.INI"));
  EXPECT_EQ(s, (SubSettings{"/srv/nc", true, false, false}));
}

// The path is stored in code page 932 but read back as UTF-8, so the cut is made on characters,
// not bytes.
TEST(SubSection, DirPathAtMost200Characters) {
  TempFolder dir;
  std::string longPath =
      "/" + std::string(150, 'a') + "/" +
      "ディレクトリディレクトリディレクトリディレクトリディレクトリディレクトリディレクトリ";
  // The INI file holds code page 932 bytes, as written by the conversion here.
  writeBytes(dir.file("TesvoV3.INI"), "[Sub]\r\nDirPath=" + cp932::toCp932(longPath) + "\r\n");
  const SubSettings s = readSubSettings(dir.file("TesvoV3.INI"));
  // 152 ASCII characters and 48 of the katakana.
  EXPECT_EQ(s.DirPath, longPath.substr(0, 152 + 48 * 3));
}

// Writing keeps the other sections as they were and appends [Sub] with the window's place, the
// folder in code page 932 and each flag as 1 or 0, with CRLF line ends.
TEST(SubSection, WrittenAtClose) {
  TempFolder dir;
  const std::string ini = dir.file("TesvoV3.INI");
  writeBytes(ini, "[Main]\r\nTop=10\r\n");
  ASSERT_TRUE(writeSubSettings(ini, 120, -5, SubSettings{"/srv/ｎｃ", true, true, true}));
  EXPECT_EQ(readBytes(ini), "[Main]\r\nTop=10\r\n[Sub]\r\nLeft=120\r\nTop=-5\r\nDirPath=" +
                                cp932::toCp932("/srv/ｎｃ") + "\r\nF_Set=1\r\nB_Set=1\r\nN_Set=1\r\n");
  EXPECT_EQ(readSubSettings(ini), (SubSettings{"/srv/ｎｃ", true, true, true}));
  // A second write replaces the earlier [Sub] values rather than adding a new section.
  ASSERT_TRUE(writeSubSettings(ini, 1, 2, SubSettings{"/x", false, false, false}));
  EXPECT_EQ(readSubSettings(ini), (SubSettings{"/x", false, false, false}));
  // A folder whose name is no UTF-8 (the default, a home folder named in Latin-1) stays that folder.
  ASSERT_TRUE(writeSubSettings(ini, 1, 2, SubSettings{"/home/jos\xE9", false, false, false}));
  EXPECT_EQ(readSubSettings(ini).DirPath, "/home/jos\xE9");
  // The text form used for the flag keys.
  EXPECT_EQ(BoolToIniText(true), "1");
  EXPECT_EQ(BoolToIniText(false), "0");
}

}  // namespace

/*
 * Tests planSplit and writeSplitFiles, which cut a text into one file per program header and write
 * those files to a folder, and the helpers splitBaseName, documentExtension and leadingBlankTrims.
 * Table cases build BufferLines and a ProgramSkipList of unmarked header lines, then plan with
 * SplitOptions and write into a TempFolder. Afterwards every file the folder holds is compared by
 * name and bytes. The SplitSave tests cover files that must survive, write failures and how they
 * are reported, the plan's line ranges, and the naming rules.
 */
#include "comm/split_planner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "comm/split_selection.h"
#include "support/ordinary_user.h"
#include "support/temp_folder.h"
#include "editor/text_lines.h"

namespace {

using Files = std::map<std::string, std::string>;

// Maps each file name to its bytes, so extra files, missing files and wrong contents all fail one
// comparison. The sorted map also makes the comparison ignore the order of creation.
Files filesIn(const std::string& folder) {
  Files files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    files[e.path().filename().string()] = readBytes(e.path().string());
  return files;
}

// first and last add a percent line before or after each program. number adds a running number to
// each name.
struct SplitCase {
  const char* name = "";
  std::string text{};
  bool first = false;
  bool last = false;
  bool number = false;
  std::vector<int> unmarked{};  // 1-based header lines
  std::string extension = ".nc";
  Files expected{};
};

const std::vector<SplitCase>& splitCases() {
  // Lines written always end in CR LF. Lines starting with a percent sign are dropped unless first
  // or last adds them. Lines before the first header go to the first file only, ahead of its added
  // percent line. Running numbers keep counting through unmarked programs, so the third program is
  // _003. A repeated name gets _2 and _3. Path separators and tabs in a header become underscores.
  // Leading blanks are removed. Only an upper-case O, L or colon starts a program.
  static const std::vector<SplitCase> kCases = {
      {.name = "TwoPrograms",
       .text = "%\nO1000(MAIN)\nG90\nM30\n%\nO2000\nM99\n",
       .expected = {{"O1000.nc", "O1000(MAIN)\r\nG90\r\nM30\r\n"}, {"O2000.nc", "O2000\r\nM99\r\n"}}},
      {.name = "PercentAtHeadAndEnd",
       .text = "%\nO1000(MAIN)\nG90\nM30\n%\nO2000\nM99\n",
       .first = true,
       .last = true,
       .expected = {{"O1000.nc", "%\r\nO1000(MAIN)\r\nG90\r\nM30\r\n%\r\n"},
                    {"O2000.nc", "%\r\nO2000\r\nM99\r\n%\r\n"}}},
      {.name = "RunningNumbers",
       .text = "%\nO1000(MAIN)\nG90\nM30\n%\nO2000\nM99\n",
       .number = true,
       .expected = {{"O1000_001.nc", "O1000(MAIN)\r\nG90\r\nM30\r\n"}, {"O2000_002.nc", "O2000\r\nM99\r\n"}}},
      {.name = "ColonHeader", .text = ":3000\nM99", .expected = {{"O3000.nc", ":3000\r\nM99\r\n"}}},
      {.name = "LinesBeforeFirstHeaderOnce",
       .text = "(PART A)\nO1000\nM30\nO2000\nM99\n",
       .expected = {{"O1000.nc", "(PART A)\r\nO1000\r\nM30\r\n"}, {"O2000.nc", "O2000\r\nM99\r\n"}}},
      {.name = "LinesBeforeFirstHeaderComeBeforeItsPercent",
       .text = "(PART A)\nO1000\nM30\n",
       .first = true,
       .expected = {{"O1000.nc", "(PART A)\r\n%\r\nO1000\r\nM30\r\n"}}},
      {.name = "UnmarkedGetsNoFile",
       .text = "%\nO1000(MAIN)\nG90\nM30\n%\nO2000\nM99\n",
       .unmarked = {6},
       .expected = {{"O1000.nc", "O1000(MAIN)\r\nG90\r\nM30\r\n"}}},
      {.name = "UnmarkedWithNumbersKeepsCount",
       .text = "O1000\nM30\nO2000\nM99\nO3000\nM99\n",
       .number = true,
       .unmarked = {3},
       .expected = {{"O1000_001.nc", "O1000\r\nM30\r\n"}, {"O3000_003.nc", "O3000\r\nM99\r\n"}}},
      {.name = "UnmarkedFirstDropsLinesBeforeIt",
       .text = "(PART A)\nO1000\nM30\nO2000\nM99\n",
       .unmarked = {2},
       .expected = {{"O2000.nc", "O2000\r\nM99\r\n"}}},
      {.name = "SameNumberTwice",
       .text = "O1000\nA\nO1000\nB\nO1000(X)\nC\n",
       .expected = {{"O1000.nc", "O1000\r\nA\r\n"},
                    {"O1000_2.nc", "O1000\r\nB\r\n"},
                    {"O1000_3.nc", "O1000(X)\r\nC\r\n"}}},
      {.name = "SameNumberFirstUnmarked",
       .text = "O1000\nA\nO1000\nB\n",
       .unmarked = {1},
       .expected = {{"O1000.nc", "O1000\r\nB\r\n"}}},
      {.name = "SameNumberTellsApartByLine",
       .text = "O1000\nA\nO1000\nB\n",
       .unmarked = {3},
       .expected = {{"O1000.nc", "O1000\r\nA\r\n"}}},
      {.name = "HeaderCannotLeaveTheFolder",
       .text = "O1/../../x(Y)\nM30\nO\\2\nM30\nO3\tZ\nM30\n",
       .expected = {{"O1_.._.._x.nc", "O1/../../x(Y)\r\nM30\r\n"},
                    {"O_2.nc", "O\\2\r\nM30\r\n"},
                    {"O3_Z.nc", "O3\tZ\r\nM30\r\n"}}},
      {.name = "LeadingBlanksGo",
       .text = "  O1000\n\tG90\n \n   %\nM30",
       .expected = {{"O1000.nc", "O1000\r\nG90\r\n\r\nM30\r\n"}}},
      {.name = "LHeaderStartsAFile",
       .text = "O1000\nG0\nL10\nG1\n",
       .expected = {{"O1000.nc", "O1000\r\nG0\r\n"}, {"L10.nc", "L10\r\nG1\r\n"}}},
      {.name = "LowerCaseIsNoHeader",
       .text = "O1000\no2000\nM30\n",
       .expected = {{"O1000.nc", "O1000\r\no2000\r\nM30\r\n"}}},
      {.name = "NoHeaderNoFile", .text = "G0\nG1\n"},
      {.name = "EmptyText", .text = ""},
      {.name = "PercentLinesNeverCopied",
       .text = "O1000\n%G00\nG01\n%\n",
       .last = true,
       .expected = {{"O1000.nc", "O1000\r\nG01\r\n%\r\n"}}},
      {.name = "EmptyLinesKept",
       .text = "O1000\n\nG0\n\n\n",
       .expected = {{"O1000.nc", "O1000\r\n\r\nG0\r\n\r\n\r\n"}}},
      {.name = "CrLfText",
       .text = "O1000\r\nG0\r\nO2000\r\nM99\r\n",
       .expected = {{"O1000.nc", "O1000\r\nG0\r\n"}, {"O2000.nc", "O2000\r\nM99\r\n"}}},
      {.name = "NoExtension",
       .text = "O1000\nM30\n",
       .extension = "",
       .expected = {{"O1000", "O1000\r\nM30\r\n"}}},
      {.name = "Cp932Bytes",
       .text = "O1000(ｱｲｳ)\n(テスト)\n",
       .expected = {{"O1000.nc", "O1000(\xb1\xb2\xb3)\r\n(\x83\x65\x83\x58\x83\x67)\r\n"}}},
  };
  return kCases;
}

class SplitCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, WritesTheMarkedPrograms) {
  const SplitCase& c = GetParam();
  TempFolder dir;
  BufferLines lines(c.text);
  ProgramSkipList excluded;
  // The table gives 1-based header lines, the same numbering that ProgramSkipList's add takes.
  for (int line : c.unmarked) excluded.add(line, "");
  SplitOptions options;
  options.AddFirstPercent = c.first;
  options.AddLastPercent = c.last;
  options.NumberFiles = c.number;
  options.Folder = dir.path();
  options.Extension = c.extension;
  const auto plan = planSplit(lines, excluded, options);
  const SplitOutcome out = writeSplitFiles(lines, plan, options);
  EXPECT_TRUE(out.ok) << out.error;
  // Every planned, marked program must be reported as written and also be found in the folder.
  EXPECT_EQ(out.written.size(), c.expected.size());
  EXPECT_EQ(filesIn(dir.path()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, SplitCases, ::testing::ValuesIn(splitCases()),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                           return std::string(info.param.name);
                         });

// Runs twice, without and then with running numbers. The unmarked program's existing file keeps
// its bytes, and no numbered file is made for it. The marked program's old numbered file is
// overwritten.
TEST(SplitSave, ExistingFileOfAnUnmarkedProgramStays) {
  TempFolder dir;
  writeBytes(dir.file("O2000.nc"), "kept");
  writeBytes(dir.file("O1000_001.nc"), "old");
  BufferLines lines("O1000\nM30\nO2000\nM99\n");
  ProgramSkipList excluded;
  excluded.add(3, "O2000");
  for (bool number : {false, true}) {
    SplitOptions options{.NumberFiles = number, .Folder = dir.path(), .Extension = ".nc"};
    ASSERT_TRUE(writeSplitFiles(lines, planSplit(lines, excluded, options), options).ok);
  }
  EXPECT_EQ(readBytes(dir.file("O2000.nc")), "kept");
  EXPECT_FALSE(fileExists(dir.file("O2000_002.nc")));
  EXPECT_EQ(readBytes(dir.file("O1000_001.nc")), "O1000\r\nM30\r\n");
}

TEST(SplitSave, FailedWriteIsReportedAndStops) {
  TempFolder dir;
  BufferLines lines("O1000\nM30\nO2000\nM99\nO3000\nM99\n");
  SplitOptions options{.Folder = dir.path(), .Extension = ".nc"};
  auto plan = planSplit(lines, ProgramSkipList{}, options);
  ASSERT_EQ(plan.size(), 3u);
  // A folder in the way of the second file.
  std::filesystem::create_directory(dir.file("O2000.nc"));
  std::vector<int> progress;
  const SplitOutcome out = writeSplitFiles(lines, plan, options, [&](int line) { progress.push_back(line); });
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.failedPath, dir.file("O2000.nc"));
  EXPECT_FALSE(out.error.empty());
  EXPECT_EQ(out.written, std::vector<std::string>{dir.file("O1000.nc")});
  // The callback ran once, with 2, where the first program's lines end, and not for the file that
  // failed. The third file is never tried.
  EXPECT_EQ(progress, std::vector<int>{2});
  EXPECT_FALSE(fileExists(dir.file("O3000.nc")));
}

// A write-protected file of the plan is reported like any file that cannot be written, and keeps its
// bytes although the folder would let a new file take its name.
TEST(SplitSave, AWriteProtectedFileIsReportedAndKept) {
  TempFolder dir;
  // The folder itself is writable, so only the file's own read-only mode can stop the write.
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  writeBytes(dir.file("O2000.nc"), "O2000(PROVEN)\r\n");
  ASSERT_EQ(chmod(dir.file("O2000.nc").c_str(), 0444), 0);
  BufferLines lines("O1000\nM30\nO2000\nM99\nO3000\nM99\n");
  SplitOptions options{.Folder = dir.path(), .Extension = ".nc"};
  const auto plan = planSplit(lines, ProgramSkipList{}, options);
  // Runs as an ordinary user because root ignores permission bits. Each mismatch is collected into
  // a string, so a single comparison with "" outside that run reports them all. The error must be
  // the EACCES message.
  EXPECT_EQ(asOrdinaryUser([&] {
              const SplitOutcome out = writeSplitFiles(lines, plan, options);
              std::string p;
              if (out.ok) p += "written; ";
              if (out.failedPath != dir.file("O2000.nc")) p += "failed: " + out.failedPath + "; ";
              if (out.error != std::strerror(EACCES)) p += "reason: " + out.error + "; ";
              if (out.written != std::vector<std::string>{dir.file("O1000.nc")}) p += "not only O1000 written";
              return p;
            }),
            "");
  EXPECT_EQ(readBytes(dir.file("O2000.nc")), "O2000(PROVEN)\r\n");
  EXPECT_FALSE(fileExists(dir.file("O3000.nc")));
}

TEST(SplitSave, MissingFolderIsAFailure) {
  TempFolder dir;
  BufferLines lines("O1000\nM30\n");
  SplitOptions options{.Folder = dir.file("gone"), .Extension = ".nc"};
  // A folder that does not exist fails the write, and nothing is reported as written.
  const SplitOutcome out = writeSplitFiles(lines, planSplit(lines, ProgramSkipList{}, options), options);
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(out.written.empty());
}

TEST(SplitSave, PlanCountsProgramsAndLines) {
  BufferLines lines("(A)\nO1000\nG0\n O2000\nM99\n");
  ProgramSkipList excluded;
  excluded.add(4, " O2000");
  const auto plan = planSplit(lines, excluded, SplitOptions{.Folder = "/out/", .Extension = ".nc"});
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].number, 1);
  EXPECT_EQ(plan[0].firstLine, 0);
  EXPECT_EQ(plan[0].headerLine, 1);
  EXPECT_EQ(plan[0].endLine, 3);
  EXPECT_EQ(plan[0].path, "/out/O1000.nc");
  EXPECT_EQ(plan[1].header, "O2000");
  EXPECT_EQ(plan[1].firstLine, 3);
  EXPECT_EQ(plan[1].endLine, 5);
  EXPECT_TRUE(plan[1].excluded);
  EXPECT_EQ(plan[1].path, "");
}

// The two same-named headers are told apart by a six-digit line number: 1-based 100004 is 0-based
// 100003, so only the third plan entry is excluded.
TEST(SplitSave, SixDigitLineExcludesTheRightProgram) {
  std::string text = "O1000\n";
  for (int i = 0; i < 100'000; ++i) text += "G01X1\n";
  text += "O2000\nM99\nO2000\nM99\n";  // lines 100002 and 100004
  BufferLines lines(text);
  ProgramSkipList excluded;
  excluded.add(100'004, "O2000");
  const auto plan = planSplit(lines, excluded, SplitOptions{.Folder = "/out"});
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_FALSE(plan[1].excluded);
  EXPECT_EQ(plan[1].headerLine, 100'001);
  EXPECT_TRUE(plan[2].excluded);
}

TEST(SplitSave, Names) {
  const std::pair<const char*, const char*> table[] = {
      {"O1000(MAIN)", "O1000"}, {":3000", "O3000"}, {"O1000", "O1000"}, {"O1000 (X)", "O1000 "},
      {"O1/2", "O1_2"},         {"O1\\2", "O1_2"},  {"O..", "O.."},     {":", "O"},
      {"L10(A(B))", "L10"},     {"O1\x7f", "O1_"},  {"Oｱ", "Oｱ"},
  };
  // The name is the header up to its first parenthesis, and a colon becomes O. Slashes,
  // backslashes, control bytes, NUL and 0x7F become underscores. A blank before the parenthesis
  // and ".." stay.
  for (const auto& [header, name] : table) EXPECT_EQ(splitBaseName(header), name) << header;
  EXPECT_EQ(splitBaseName(std::string_view("O1\0x", 4)), "O1_x");
}

TEST(SplitSave, Extensions) {
  const std::pair<const char*, const char*> table[] = {
      {"/home/u/A.nc", ".nc"},
      {"無題", ""},
      {"/a.b/file", ""},
      {"C:\\N.C\\A", ""},
      {"C:\\NC\\A.NC", ".NC"},
      {"x.tar.gz", ".gz"},
      {"/home/u/.hidden", ".hidden"},
      {"", ""},
  };
  // The extension is taken from the last dot of the final path part, and both slash kinds separate
  // parts. A dot file's whole name counts, and no dot gives "".
  for (const auto& [file, ext] : table) EXPECT_EQ(documentExtension(file), ext) << file;
}

TEST(SplitSave, LeadingBlankTrims) {
  BufferLines lines("  O1000\nG0\n\t\tG1\n\nM30 ");
  // Each pair is a 0-based line and its count of leading spaces or tabs. Empty lines and trailing
  // blanks give no pair.
  EXPECT_EQ(leadingBlankTrims(lines), (std::vector<LineTrim>{{0, 2}, {2, 2}}));
}

}  // namespace

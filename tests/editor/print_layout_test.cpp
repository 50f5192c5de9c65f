/*
 * Tests the print layout: printEdges turns millimetre margins into device-pixel edges inside the
 * printable area, rowsPerPage and pageCount size the job, and pageRows lays out one page as header
 * rows, numbered body lines and a page-number row. The helpers build a text of numbered G01 lines
 * and options with only the path, file name, page number and line number flags set.
 */
#include "editor/print_layout.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

std::string numberedLines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "G01X" + std::to_string(i) + "\r\n";
  return text;
}

TPrintOptions options(bool fullPath, bool fileName, bool pageNo, bool lineNo) {
  TPrintOptions o;
  o.PrintFullPath = fullPath;
  o.PrintFileName = fileName;
  o.PrintPageNo = pageNo;
  o.PrintLineNo = lineNo;
  return o;
}

}  // namespace

TEST(PrintEdges, MarginsBecomeDevicePixels) {
  // 600 dpi, A4-like page with 0.25 inch unprintable strips.
  const PrinterGeometry a4{600, 600, 150, 150, 4960, 7016, 4660, 6716};
  // A three-inch card at 100 dpi without unprintable strips.
  const PrinterGeometry card{100, 100, 0, 0, 300, 300, 300, 300};
  struct Case { PrinterGeometry g; int left, top, right, bottom; PrintEdges expected; };
  // Worked: at 600 dpi 15 mm is 354.33 px, less the 150 px strip gives 204; 10 mm is 236.2 px, so
  // the top is 86 and the right edge is 4660 - 236 + 150. On the card, 10 mm is 39 px and 99 mm is
  // 390 px; a right margin of 99 mm would leave 300 - 390, so the full 300 is used. INT_MAX stays
  // as the near edge and INT_MIN gives 0.
  const Case cases[] = {
      // 15 mm = 354.33 px, minus the 150 px offset.
      {a4, 15, 10, 10, 10, {204, 86, 4660 - 236 + 150, 6716 - 236 + 150}},
      // Inside the unprintable strips: the printable area's own edges.
      {a4, 0, 0, 0, 0, {0, 0, 4660, 6716}},
      {a4, 5, 5, 5, 5, {0, 0, 4660, 6716}},
      // So large that the far edge would be negative: the full width or height.
      {card, 10, 10, 99, 99, {39, 39, 300, 300}},
      {card, 99, 99, 10, 10, {390, 390, 261, 261}},
      // Any int that the INI file holds.
      {a4, INT_MAX, INT_MAX, INT_MAX, INT_MAX, {INT_MAX, INT_MAX, 4660, 6716}},
      {a4, INT_MIN, INT_MIN, INT_MIN, INT_MIN, {0, 0, 4660, 6716}},
  };
  for (const Case& c : cases) {
    const PrinterGeometry& g = c.g;
    TPrintOptions o;
    o.LeftMargin = c.left;
    o.TopMargin = c.top;
    o.RightMargin = c.right;
    o.BottomMargin = c.bottom;
    const PrintEdges e = printEdges(g, o);
    EXPECT_EQ(e.left, c.expected.left) << c.left;
    EXPECT_EQ(e.top, c.expected.top) << c.top;
    // The far edges are compared to within one pixel, allowing for rounding of the millimetre
    // conversion.
    EXPECT_NEAR(e.right, c.expected.right, 1) << c.right;
    EXPECT_NEAR(e.bottom, c.expected.bottom, 1) << c.bottom;
  }
}

TEST(PrintEdges, NoRoomGivesNoRows) {
  // Rows come from the height between top and bottom divided by the line height, rounded down:
  // 1000 / 17 = 58.8 gives 58. A zero or negative height gives 0 rows.
  EXPECT_EQ(rowsPerPage({0, 100, 500, 100}, 20), 0);
  EXPECT_EQ(rowsPerPage({0, 200, 500, 100}, 20), 0);
  EXPECT_EQ(rowsPerPage({0, 0, 500, 1000}, 0), 0);   // no division by a zero line height
  EXPECT_EQ(rowsPerPage({0, 0, 500, 1000}, 17), 58);
  // Fewer rows than headers: no page can be printed.
  EXPECT_EQ(pageCount(100, 3, options(true, false, true, true)), 0);
  // Path and page-number options give 3 header rows, path alone gives 2, so 3 or 2 rows per page
  // leave no body row and no page.
  EXPECT_EQ(pageCount(100, 2, options(true, false, false, true)), 0);
  EXPECT_EQ(pageCount(100, 0, options(false, false, false, false)), 0);
}

// Worked: path, date and page number take 3 of 60 rows, leaving 57 body rows, so 57 lines make one
// page and 58 or 100 make two. With both path and file name there are 5 header rows. With no
// header, 120 lines fill exactly two pages of 60; no lines give no page.
TEST(PrintLayout, HeaderRowsAndPageCounts) {
  struct Case { TPrintOptions o; int lines; int rows; int headers; int pages; };
  const Case cases[] = {
      {options(true, false, true, true), 100, 60, 3, 2},
      {options(true, false, true, true), 57, 60, 3, 1},    // exactly full: no empty page after it
      {options(true, false, true, true), 58, 60, 3, 2},
      {options(true, true, true, true), 100, 60, 5, 2},    // both header options: four header rows
      {options(false, false, false, false), 120, 60, 0, 2},
      {options(false, true, false, false), 1, 60, 2, 1},
      {options(false, false, false, false), 0, 60, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(headerRows(c.o), c.headers);
    EXPECT_EQ(pageCount(c.lines, c.rows, c.o), c.pages) << c.lines;
  }
}

TEST(PrintLayout, SecondPageOfAHundredLines) {
  const std::string text = numberedLines(100);
  const BufferLines lines(text);
  ASSERT_EQ(printedLineCount(lines), 100);
  PrintJobText job{&lines, 100, "/data/O1000.NC", "2026/12/14 9:05:01"};
  const TPrintOptions o = options(true, false, true, true);
  const std::vector<PrintRow> rows = pageRows(job, o, 60, 2);
  ASSERT_EQ(rows.size(), 2u + 43u + 1u);
  // The first field is the row index on the page; the path is left-aligned on row 0 and the date
  // is right-aligned on row 1.
  EXPECT_EQ(rows[0], (PrintRow{0, PrintRow::Place::Left, "/data/O1000.NC"}));
  EXPECT_EQ(rows[1], (PrintRow{1, PrintRow::Place::RightAligned, "2026/12/14 9:05:01"}));
  EXPECT_EQ(rows[2], (PrintRow{2, PrintRow::Place::Left, "0058: G01X58"}));
  EXPECT_EQ(rows[44], (PrintRow{44, PrintRow::Place::Left, "0100: G01X100"}));
  // Rows 45 to 58 stay empty; the page number is on the last row.
  EXPECT_EQ(rows[45], (PrintRow{59, PrintRow::Place::PageColumn, "- 2 -"}));
}

// With only the file name option the header shows the name without its folder, the body has no
// line-number prefix and starts on row 2, and the final CR LF adds no line.
TEST(PrintLayout, FileNameHeaderAndPlainBody) {
  const char* text = "O1000\r\nM30\r\n";
  const BufferLines lines(text);
  PrintJobText job{&lines, printedLineCount(lines), "/data/sub/O1000.NC", "now"};
  const std::vector<PrintRow> rows = pageRows(job, options(false, true, false, false), 10, 1);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, "O1000.NC");
  EXPECT_EQ(rows[1].text, "now");
  EXPECT_EQ(rows[2], (PrintRow{2, PrintRow::Place::Left, "O1000"}));
  EXPECT_EQ(rows[3], (PrintRow{3, PrintRow::Place::Left, "M30"}));
}

TEST(PrintLayout, LineNumbersWrapAfter9999) {
  struct Case { int index; const char* prefix; };
  const Case cases[] = {{0, "0001: "}, {8, "0009: "}, {9998, "9999: "}, {9999, "0000: "}, {10000, "0001: "},
                        {19999, "0000: "}};
  for (const Case& c : cases) EXPECT_EQ(lineNumberPrefix(c.index), c.prefix) << c.index;
}

TEST(PrintLayout, PrintedLineCountIgnoresTheFinalBreak) {
  struct Case { const char* text; int lines; };
  // Only the final break is ignored: "A\r\n\r\n" still prints two lines, and a lone "\r\n" prints
  // one empty line.
  const Case cases[] = {{"", 0}, {"A", 1}, {"A\r\n", 1}, {"A\r\nB", 2}, {"A\r\n\r\n", 2}, {"\r\n", 1}};
  for (const Case& c : cases) EXPECT_EQ(printedLineCount(BufferLines(c.text)), c.lines) << c.text;
  // The name part follows the last back slash or slash; a name without either comes back whole.
  EXPECT_EQ(fileNamePart("C:\\NC\\A.NC"), "A.NC");
  EXPECT_EQ(fileNamePart("/x/y.nc"), "y.nc");
  EXPECT_EQ(fileNamePart("無題"), "無題");
}

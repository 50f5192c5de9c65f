#pragma once
// The page layout of a printout: where the printing area lies on the device, how many rows a page
// holds, which rows are headers, and what every row of a page reads. Device units are the printer's
// pixels; the drawing itself is left to the window side.
#include <string>
#include <vector>

#include "config/options.h"
#include "editor/text_lines.h"

// What the printer reports of its page, in device pixels (dots per inch for the two resolutions).
struct PrinterGeometry {
  double logPixelsX = 0;
  double logPixelsY = 0;
  int physicalOffsetX = 0;
  int physicalOffsetY = 0;
  int physicalWidth = 0;
  int physicalHeight = 0;
  int horzRes = 0;   // printable width
  int vertRes = 0;   // printable height
};

// The printing area relative to the printable area's top-left corner.
struct PrintEdges {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const PrintEdges&) const = default;
};

// Margins (millimetres) of the options turned into edges. Margins inside the unprintable strips
// give the edge of the printable area.
PrintEdges printEdges(const PrinterGeometry& g, const TPrintOptions& o);

// Whole rows of the given height between the top and bottom edges; 0 when nothing fits.
int rowsPerPage(const PrintEdges& e, int lineHeight);

// Rows taken by the headers and the page number: 2 for the full path, 2 for the file name, 1 for
// the page number.
int headerRows(const TPrintOptions& o);

// Lines that a printout of the text holds: a line break at the very end starts no printed line.
int printedLineCount(const TextLines& text);

// The number of pages, or 0 when a page holds no body row (nothing can be printed).
int pageCount(int lines, int rowsPerPage, const TPrintOptions& o);

// "0001: " for the first line; after 9999 the count starts again at 0000.
std::string lineNumberPrefix(int lineIndex);

// The file-name part of a document name (after the last "/" or "\").
std::string fileNamePart(const std::string& documentName);

struct PrintRow {
  enum class Place {
    Left,         // starts at the left edge
    RightAligned, // ends at the right edge
    PageColumn,   // starts in the middle between the edges
  };
  int row = 0;    // 0-based row on the page
  Place place = Place::Left;
  std::string text;   // as the text holds it (UTF-8 from the editor)
  bool operator==(const PrintRow&) const = default;
};

// Everything one page shows; empty body rows are left out. page is 1-based and must not exceed
// pageCount().
struct PrintJobText {
  const TextLines* text = nullptr;
  int lines = 0;                 // printedLineCount(*text)
  std::string documentName;      // full path
  std::string dateTime;          // the moment's text for the header rows
};
std::vector<PrintRow> pageRows(const PrintJobText& job, const TPrintOptions& o, int rowsPerPage, int page);

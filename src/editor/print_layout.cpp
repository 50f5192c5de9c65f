#include "editor/print_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {
// Millimetres per inch as the printouts have always been measured.
constexpr double kMillimetresPerInch = 25.39999;

// Margins come from an editable file and may be any int: an edge beyond the range of an int is
// taken at its end (the conversion of such a double would be undefined).
int roundedEdge(double v) {
  return static_cast<int>(std::clamp(std::floor(v + 0.5), double{INT_MIN}, double{INT_MAX}));
}
}  // namespace

PrintEdges printEdges(const PrinterGeometry& g, const TPrintOptions& o) {
  const int rightStrip = g.physicalWidth - g.horzRes - g.physicalOffsetX;
  const int bottomStrip = g.physicalHeight - g.vertRes - g.physicalOffsetY;
  PrintEdges e;
  e.left = roundedEdge(o.LeftMargin / kMillimetresPerInch * g.logPixelsX - g.physicalOffsetX);
  e.top = roundedEdge(o.TopMargin / kMillimetresPerInch * g.logPixelsY - g.physicalOffsetY);
  e.right = roundedEdge(g.horzRes - (o.RightMargin / kMillimetresPerInch * g.logPixelsX - rightStrip));
  e.bottom = roundedEdge(g.vertRes - (o.BottomMargin / kMillimetresPerInch * g.logPixelsY - bottomStrip));
  if (e.left < 0) e.left = 0;
  if (e.top < 0) e.top = 0;
  // Rows and text beyond the printable area would be lost on the paper, so a margin inside the
  // unprintable strip ends the area at the strip.
  if (e.right < 0 || e.right > g.horzRes) e.right = g.horzRes;
  if (e.bottom < 0 || e.bottom > g.vertRes) e.bottom = g.vertRes;
  return e;
}

int rowsPerPage(const PrintEdges& e, int lineHeight) {
  if (lineHeight <= 0 || e.bottom <= e.top) return 0;
  return (e.bottom - e.top) / lineHeight;
}

int headerRows(const TPrintOptions& o) {
  return (o.PrintFullPath ? 2 : 0) + (o.PrintFileName ? 2 : 0) + (o.PrintPageNo ? 1 : 0);
}

int printedLineCount(const TextLines& text) {
  const int n = text.lineCount();
  if (n == 1 && text.line(0).empty()) return 0;
  return n > 1 && text.line(n - 1).empty() ? n - 1 : n;
}

int pageCount(int lines, int rows, const TPrintOptions& o) {
  const int body = rows - headerRows(o);
  if (body <= 0 || lines <= 0) return 0;
  return (lines + body - 1) / body;
}

std::string lineNumberPrefix(int lineIndex) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d: ", (lineIndex + 1) % 10000);
  return buf;
}

std::string fileNamePart(const std::string& documentName) {
  const auto cut = documentName.find_last_of("/\\");
  return cut == std::string::npos ? documentName : documentName.substr(cut + 1);
}

std::vector<PrintRow> pageRows(const PrintJobText& job, const TPrintOptions& o, int rows, int page) {
  std::vector<PrintRow> out;
  const int body = rows - headerRows(o);
  if (body <= 0 || page < 1) return out;
  int row = 0;
  auto header = [&](const std::string& name) {
    out.push_back({row++, PrintRow::Place::Left, name});
    out.push_back({row++, PrintRow::Place::RightAligned, job.dateTime});
  };
  if (o.PrintFullPath) header(job.documentName);
  if (o.PrintFileName) header(fileNamePart(job.documentName));
  const long long first = static_cast<long long>(page - 1) * body;
  for (int r = 0; r < body; ++r) {
    const long long index = first + r;
    if (index >= job.lines) break;
    const int i = static_cast<int>(index);
    std::string text(job.text->line(i));
    if (o.PrintLineNo) text = lineNumberPrefix(i) + text;
    out.push_back({row + r, PrintRow::Place::Left, std::move(text)});
  }
  if (o.PrintPageNo) out.push_back({row + body, PrintRow::Place::PageColumn, "- " + std::to_string(page) + " -"});
  return out;
}

/*
 * Turns the editor's font and the print options into page measures for a QPrinter and draws the
 * lines of RichEdit1 page by page. A PrintTarget names either an exact printer or a PDF file.
 * makePrinter builds a printer from it, and targetOf reads one back after a set-up dialog.
 * PrintPages measures first, returning the rows per page when asked for pages 0 to 0. Otherwise it
 * lays out each page's rows, which pageRows supplies, at the measured edges.
 */
#include "editor/qt/print_form.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

#include "editor/qt/locale_date_text.h"
#include "editor/text_lines.h"

TPrintForm* PrintForm = nullptr;

namespace {
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The moment as the system writes it, as in the editor's date stamp, with a blank between.
QString systemDateTimeText(const QDateTime& moment) {
  return localeDateText(moment.date()) + QLatin1Char(' ') + localeTimeText(moment.time());
}
}  // namespace

std::unique_ptr<QPrinter> TPrintForm::makePrinter(const PrintTarget& target) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // A PDF file takes precedence over a printer name when both are set.
  if (!target.pdfFile.isEmpty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(target.pdfFile);
    return printer;
  }
  // Only an exact name chooses a printer; a name that is part of another must not pick that one.
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    if (info.printerName() == target.printerName) {
      printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
      break;
    }
  }
  // Without an exact match, this is still the printer made above with the default settings, which
  // prints on the default printer.
  return printer;
}

PrintTarget TPrintForm::targetOf(const QPrinter& printer) {
  PrintTarget t;
  // Only one field of the target is ever filled, so the next makePrinter picks the same kind of
  // output.
  if (printer.outputFormat() == QPrinter::PdfFormat) t.pdfFile = printer.outputFileName();
  else t.printerName = printer.printerName();
  return t;
}

QFont TPrintForm::printerFont(const QFont& editorFont) {
  QFont f;
  f.setFamilies(editorFont.families().isEmpty() ? QStringList{editorFont.family()} : editorFont.families());
  // QFont reports a point size of -1 when the size was set in pixels, so a positive value here
  // means points.
  if (editorFont.pointSizeF() > 0) {
    f.setPointSizeF(editorFont.pointSizeF());
  } else {
    // A size in screen pixels keeps its size on paper.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // 16 pixels on a 96-dpi screen become 16 * 72 / 96 = 12 points; with no screen, or a dpi of 0,
    // 96 is assumed.
    f.setPointSizeF(editorFont.pixelSize() * 72.0 / (dpi > 0 ? dpi : 96.0));
  }
  return f;
}

TPrintForm::Measure TPrintForm::measure(QPrinter& printer, const QFont& font, const TPrintOptions& options) {
  const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
  const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
  PrinterGeometry g;
  g.logPixelsX = printer.logicalDpiX();
  g.logPixelsY = printer.logicalDpiY();
  // The offsets locate the printable page inside the whole sheet, in device pixels, for printEdges
  // to place the margins.
  g.physicalOffsetX = page.left() - paper.left();
  g.physicalOffsetY = page.top() - paper.top();
  g.physicalWidth = paper.width();
  g.physicalHeight = paper.height();
  g.horzRes = page.width();
  g.vertRes = page.height();
  Measure m;
  m.edges = printEdges(g, options);
  m.lineHeight = QFontMetrics(font, &printer).height();
  m.rowsPerPage = rowsPerPage(m.edges, m.lineHeight);
  return m;
}

int TPrintForm::PrintPages(QPrinter& printer, const QFont& editorFont, const TPrintOptions& options,
                           const std::string& documentName, int fromPage, int toPage) {
  const QFont font = printerFont(editorFont);
  const Measure m = measure(printer, font, options);
  // Measuring ends here, before the painter starts, so no job is opened and nothing is sent to the
  // printer.
  if (fromPage == 0 && toPage == 0) return m.rowsPerPage;

  printer.setDocName(qs(fileNamePart(documentName)));
  QPainter painter;
  if (!painter.begin(&printer)) return -1;
  painter.setFont(font);
  const QFontMetrics metrics(font, &printer);
  // The lines point into RichEdit1, which must stay unchanged until the painter ends.
  const BufferLines lines{std::string_view(RichEdit1)};
  PrintJobText job{&lines, printedLineCount(lines), documentName, {}};
  // Rows placed at the page column start at the middle of the printable width: with edges at 100
  // and 900, they start at x = 500.
  const int pageColumn = m.edges.left + (m.edges.right - m.edges.left) / 2;
  // Page numbers below 1 start at page 1; a new page is started only between pages, never before
  // the first.
  for (int page = std::max(fromPage, 1); page <= toPage; ++page) {
    if (page > std::max(fromPage, 1)) printer.newPage();
    // The date and time are read again for each page, so each page shows the moment it was drawn.
    job.dateTime = systemDateTimeText(QDateTime::currentDateTime()).toStdString();
    for (const PrintRow& row : pageRows(job, options, m.rowsPerPage, page)) {
      const QString text = qs(row.text);
      int x = m.edges.left;
      if (row.place == PrintRow::Place::RightAligned) x = m.edges.right - metrics.horizontalAdvance(text);
      else if (row.place == PrintRow::Place::PageColumn) x = pageColumn;
      // drawText places the baseline at the point, so the ascent is added: with top 300, row 2,
      // line height 50 and ascent 40, the baseline falls at 440.
      painter.drawText(QPoint(x, m.edges.top + row.row * m.lineHeight + metrics.ascent()), text);
    }
  }
  painter.end();
  return 0;
}

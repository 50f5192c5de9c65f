#pragma once
// The text being printed and the routine that prints it on a QPrinter (a printer or a PDF file).
#include <QFont>
#include <QString>

#include <memory>
#include <string>

#include "config/options.h"
#include "editor/print_layout.h"

class QPrinter;

// Which printer the next print starts from: a printer's exact name (empty: the default printer),
// or a PDF file.
struct PrintTarget {
  QString printerName;
  QString pdfFile;
};

class TPrintForm {
 public:
  // The text of the last print (CR LF line ends); kept until the next print.
  std::string RichEdit1;
  // The printer that the last print or printer set-up chose.
  PrintTarget Target;

  // A printer for the target with its default device settings. A name that no installed printer
  // carries exactly gives the default printer.
  static std::unique_ptr<QPrinter> makePrinter(const PrintTarget& target);
  // The target that a printer set up in a dialog stands for.
  static PrintTarget targetOf(const QPrinter& printer);

  // The printer font: family and size of the editor's font, nothing else of it.
  static QFont printerFont(const QFont& editorFont);

  struct Measure {
    PrintEdges edges;
    int lineHeight = 0;
    int rowsPerPage = 0;
  };
  static Measure measure(QPrinter& printer, const QFont& font, const TPrintOptions& options);

  // Prints pages fromPage..toPage of RichEdit1; with 0 and 0 it only measures. Returns the rows per
  // page when measuring, otherwise 0, or -1 when the printer could not be started.
  int PrintPages(QPrinter& printer, const QFont& editorFont, const TPrintOptions& options,
                 const std::string& documentName, int fromPage, int toPage);
};

// Created at start with the other windows; never shown.
extern TPrintForm* PrintForm;

// Printing the document or its selection, and the print-settings dialog.
#include <QPrintDialog>
#include <QPrinter>

#include "app/forms.h"
#include "app/main_form.h"
#include "config/options.h"
#include "editor/line_end.h"
#include "editor/print_layout.h"
#include "editor/qt/nc_editor.h"
#include "editor/qt/print_ctrl_dialog.h"
#include "editor/qt/print_form.h"
#include "editor/text_lines.h"
#include "util/prompts.h"
#include "util/window_bounds.h"

namespace {

int printPageCount(const std::string& text, int rows) {
  const BufferLines lines{std::string_view(text)};
  return pageCount(printedLineCount(lines), rows, PrintOptions);
}

}  // namespace

void TMainForm::PrintSettingClick() {
  if (dropRefused()) return;
  SavedMainBounds = currentBounds();
  if (!PrintCtrlDlg) createForms(this);
  PrintCtrlDlg->exec();
}

int TMainForm::PrintPages(QPrinter& printer, int fromPage, int toPage) {
  return PrintForm->PrintPages(printer, RichEdit1->font(), PrintOptions, SaveDialogFileName, fromPage, toPage);
}

void TMainForm::FilePrintClick() {
  if (dropRefused()) return;
  if (RichEdit1->length() == 0) return;
  if (!PrintForm) createForms(this);
  // The print text holds CR LF line breaks, whatever the document's own.
  PrintForm->RichEdit1 = withLineEnds(RichEdit1->textView(), LineEnd::CrLf);

  // A page without a body row prints nothing: say so instead of dividing by it.
  auto noRoom = [this] {
    prompts().show(placedDialog(DialogType::Warning,
                                "余白が大き過ぎるため､印刷できる行が有りません｡\n印刷設定の余白を小さくしてください｡",
                                PromptButtons::Ok));
  };
  std::unique_ptr<QPrinter> printer = TPrintForm::makePrinter(PrintForm->Target);
  int pages = printPageCount(PrintForm->RichEdit1, PrintPages(*printer, 0, 0));
  if (pages <= 0) {
    noRoom();
    return;
  }

  const bool selectionOffered = RichEdit1->hasSelectedText();
  std::optional<PrintChoice> choice;
  if (printDialogHook) {
    choice = printDialogHook(pages, selectionOffered);
  } else {
    QPrintDialog dialog(printer.get(), this);
    dialog.setMinMax(1, pages);
    dialog.setFromTo(1, pages);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selectionOffered);
    dialog.setPrintRange(selectionOffered ? QAbstractPrintDialog::Selection : QAbstractPrintDialog::AllPages);
    if (dialog.exec() == QDialog::Accepted) {
      const PrintTarget t = TPrintForm::targetOf(*printer);
      choice = PrintChoice{printer->printRange() == QPrinter::Selection, t.printerName, t.pdfFile};
    }
  }
  if (!choice) return;

  // The next print starts from the printer chosen here, with that printer's own default settings.
  PrintForm->Target = PrintTarget{choice->printerName, choice->pdfFile};
  printer = TPrintForm::makePrinter(PrintForm->Target);
  const int rows = PrintPages(*printer, 0, 0);
  // The selection comes from the editor itself; what the user copied stays on the clipboard.
  if (choice->selection && selectionOffered)
    PrintForm->RichEdit1 = withLineEnds(RichEdit1->selectedText().toStdString(), LineEnd::CrLf);
  pages = printPageCount(PrintForm->RichEdit1, rows);
  if (pages <= 0) {
    if (!PrintForm->RichEdit1.empty()) noRoom();
    return;
  }
  if (PrintPages(*printer, 1, pages) < 0) {
    const QString where = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName()
                                                                        : printer->printerName();
    prompts().show(placedDialog(DialogType::Error, "印刷を開始できません｡\n" + where.toStdString(), PromptButtons::Ok));
  }
}

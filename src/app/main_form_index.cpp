// The program-number index in the window: the scan timer, the manual scan, the list and the
// selection of the caret's program.
#include <QApplication>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "editor/text_lines.h"

namespace {
BufferLines editorLines(const NcEditor* ed) {
  return BufferLines(ed->textView(), ed->lineCountAll(),
                     [ed](int i) { return static_cast<std::size_t>(ed->lineStartPos(i)); });
}
}  // namespace

void TMainForm::clearIndexList() {
  ProgramIndex.clearItems();
  // The text that comes has not been scanned: a command that needs the programs scans it first.
  IndexChanges.note(0);
  IndexCombo->setItems(ProgramIndex.items(), 0);
}

// The jump search and the program lists of the selection send and the split save act on the text
// as it is: the scan timer waits a second after each edit and may be switched off, and the user who
// gives such a command asks for the programs, so the switch does not stop this scan.
void TMainForm::updateIndexNow() {
  if (Transfer.Active || (ProgramIndex.Complete && IndexChanges.first() < 0)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  rescanIndex();
  SelectProgramItem(RichEdit1->lineOfPos(RichEdit1->caretPos()) + 1);
  // A scan still pending would find nothing new.
  Timer4->stop();
  Timer4->setInterval(100);
  QApplication::restoreOverrideCursor();
}

void TMainForm::rescanIndex() {
  ScanOutcome outcome = ProgramIndex.scan(editorLines(RichEdit1), {false, false, false, IndexChanges.first()});
  IndexChanges.reset();
  IndexCombo->setItems(ProgramIndex.items(), outcome.keptItems);
}

void TMainForm::ExtractProgramNumbers(int line, int column, bool automatic) {
  (void)column;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  BufferLines lines = editorLines(RichEdit1);
  ScanRequest request{automatic, OptionValues.NoAutoIndex, Transfer.Active, IndexChanges.first()};
  ScanOutcome outcome = ProgramIndex.scan(lines, request);
  if (outcome.ran) {
    IndexChanges.reset();
    IndexCombo->setItems(ProgramIndex.items(), outcome.keptItems);
  }
  SelectProgramItem(line + 1);
  SetEditStatus(6, "");
  BitBtn1->setEnabled(true);
  QApplication::restoreOverrideCursor();
}

void TMainForm::Timer4Timer() {
  if (OptionValues.NoAutoIndex) return;
  Timer4->stop();
  if (Transfer.Active) {
    // The text cannot change during a transfer; the scan runs when the window is unlocked.
    ScanAfterTransfer = true;
    return;
  }
  BufferLines lines = editorLines(RichEdit1);
  ScanPlan plan = ProgramIndex.plan(lines, {true, false, Transfer.Active, IndexChanges.first()});
  if (plan.action == ScanAction::None) return;
  if (plan.action != ScanAction::Clear) {
    BitBtn1->setEnabled(false);
    SetEditStatus(6, "ﾌﾟﾛｸﾞﾗﾑ番号抽出中");
    StatusBar1->repaint();
  }
  long pos = RichEdit1->caretPos();
  int line = RichEdit1->lineOfPos(pos);
  ExtractProgramNumbers(line, RichEdit1->columnOfPos(pos), true);
  RichEdit1SelectionChange();
  Timer4->setInterval(100);
}

void TMainForm::BitBtn1Click() {
  if (RichEdit1->length() == 0) return;
  Transfer.AbortClicked = false;
  BufferLines lines = editorLines(RichEdit1);
  if (!hasHeaderStart(lines)) {
    // Nothing to find: the index is empty and complete.
    rescanIndex();
    return;
  }
  SetControlsForExtraction(false);
  BitBtn1->setEnabled(false);
  Timer4->stop();
  SetEditStatus(6, "ﾌﾟﾛｸﾞﾗﾑ番号抽出中");
  StatusBar1->repaint();
  // The selection follows the caret's program as it was before the scan.
  ExtractProgramNumbers(RichEdit1->lineOfPos(RichEdit1->caretPos()), 0, false);
  RichEdit1SelectionChange();
  Timer4->setInterval(100);
  SetControlsForExtraction(true);
}

void TMainForm::SelectProgramItem(int line) {
  int i = ProgramIndex.itemForLine(line);
  if (i >= 0) IndexCombo->selectItem(i);
}

void TMainForm::ComboBox1Click() {
  if (ProgramIndex.empty()) return;
  int i = IndexCombo->currentItem();
  if (i < 0) return;
  BufferLines lines = editorLines(RichEdit1);
  if (ProgramIndex.isStale(i, lines)) {
    ProgramIndex.removeItem(i);
    IndexCombo->setItems(ProgramIndex.items(), static_cast<std::size_t>(i));
    RichEdit1->setFocus();
    ShowCaretPos();
    SelectProgramItem(Document.CaretLine);
    return;
  }
  const ProgramItem& item = ProgramIndex.items()[i];
  long pos = RichEdit1->lineStartPos(item.line - 1);
  RichEdit1->setCaretPos(pos);
  ScrollAndSelect(pos, static_cast<long>(item.header.size()));
  RichEdit1->setFocus();
  IndexCombo->selectItem(i);
  ShowCaretPos();
}

int TMainForm::AbortExtraction(bool abort, int count) {
  if (abortExtraction(ProgramIndex, abort, count) == 0) return 0;
  RichEdit1->setCaretPos(0);
  ScrollAndSelect(0, 0);
  ShowCaretPos();
  SetEditStatus(5, "");
  RichEdit1->setFocus();
  QApplication::restoreOverrideCursor();
  SetControlsForExtraction(true);
  return 1;
}

void TMainForm::SetControlsForExtraction(bool enable) {
  SetEditCommandsForTransfer(enable);
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}) SpeedButton[n]->setEnabled(enable);
  for (QMenu* m : {FileNew, EditMenu, FindMenu, SetMenu, OpMenu, Menu_log, Menu_help}) m->setEnabled(enable);
  Menu_ver->setEnabled(enable);
  if (!enable) {
    SpeedButton[13]->setEnabled(true);
    return;
  }
  Transfer.AbortClicked = false;
  BitBtn1->setEnabled(true);
  SpeedButton[13]->setEnabled(false);
  // Once the abort button is off: cut, copy and delete follow the selection the scan left.
  EditMenuClick();
  SetEditStatus(5, "");
  SetEditStatus(6, "");
}

void TMainForm::FileNukidasiClick() {
  if (RichEdit1->length() == 0) return;
  BufferLines lines = editorLines(RichEdit1);
  auto range = programRangeAt(lines, RichEdit1->lineOfPos(RichEdit1->caretPos()));
  if (!range) return;
  // From the header line's start to the next header line's start (or the end), in the editor's own
  // positions, so that LF-only and CR line ends count as they are.
  long start = RichEdit1->lineStartPos(range->startLine);
  long end = range->endLine < RichEdit1->lineCountAll() ? RichEdit1->lineStartPos(range->endLine)
                                                         : static_cast<long>(RichEdit1->length());
  RichEdit1->SendScintilla(QsciScintilla::SCI_SETSEL, start, end);
  if (end > start && InsertMode) {
    SetEditStatus(5, "選択範囲");
    EditMenuClick();
  }
}

void TMainForm::ono_opClick() { OptionValues.NoAutoIndex = ono_op->isChecked(); }

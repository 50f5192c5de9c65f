// The edit commands of the editor: undo, clipboard, delete, select all, the date stamps, find, find
// next, replace and replace all, and the enabling of their menu items and buttons.
#include <QApplication>
#include <QDateTime>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include "app/main_form.h"
#include "editor/date_stamp.h"
#include "editor/find_replace.h"
#include "editor/qt/find_dialogs.h"
#include "editor/qt/locale_date_text.h"
#include "editor/qt/nc_editor.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
const char* const kNotFound = "検索文字列が見当たりません！";
}  // namespace

void TMainForm::connectEditCommands() {
  FindDialog1 = new FindDialog(this);
  ReplaceDialog1 = new ReplaceDialog(this);
  connect(EditMenu, &QMenu::aboutToShow, this, &TMainForm::EditMenuClick);
  connect(FindMenu, &QMenu::aboutToShow, this, &TMainForm::FindMenuClick);
  auto on = [this](std::initializer_list<QAction*> items, void (TMainForm::*handler)()) {
    for (QAction* a : items) connect(a, &QAction::triggered, this, handler);
  };
  on({EditUndo, EditUndo_s}, &TMainForm::EditUndoClick);
  on({EditCut, EditCut_s}, &TMainForm::EditCutClick);
  on({EditCopy, EditCopy_s}, &TMainForm::EditCopyClick);
  on({EditPaste, EditPaste_s}, &TMainForm::EditPasteClick);
  on({EditDelete, EditDelete_s}, &TMainForm::EditDeleteClick);
  on({EditAll, EditAll_s}, &TMainForm::EditAllClick);
  on({EditDateTime, EditDateTime_s}, &TMainForm::EditDateTimeClick);
  on({EditDate, EditDate_s}, &TMainForm::EditDateClick);
  on({FindDo, FindDo_s}, &TMainForm::FindDoClick);
  on({FindNext}, &TMainForm::FindNextClick);
  on({Replace, Replace_s}, &TMainForm::ReplaceClick);
  connect(SpeedButton[7], &QToolButton::clicked, this, &TMainForm::EditUndoClick);
  connect(SpeedButton[4], &QToolButton::clicked, this, &TMainForm::EditCutClick);
  connect(SpeedButton[5], &QToolButton::clicked, this, &TMainForm::EditCopyClick);
  connect(SpeedButton[6], &QToolButton::clicked, this, &TMainForm::EditPasteClick);
  connect(SpeedButton[12], &QToolButton::clicked, this, &TMainForm::FindNextClick);
  connect(FindDialog1, &FindDialog::findRequested, this, &TMainForm::FindDialog1Find);
  connect(ReplaceDialog1, &ReplaceDialog::findRequested, this, &TMainForm::ReplaceDialog1Find);
  connect(ReplaceDialog1, &ReplaceDialog::replaceRequested, this, [this] { ReplaceDialog1Replace(false); });
  connect(ReplaceDialog1, &ReplaceDialog::replaceAllRequested, this, [this] { ReplaceDialog1Replace(true); });
  connect(ReplaceDialog1, &ReplaceDialog::closed, this, &TMainForm::ReplaceDialog1Close);
  // The editor's own key bindings are locked with the commands.
  RichEdit1->editLock = [this] { return editCommandsLocked(); };
  // Ctrl+Delete belongs to the delete command; the editor's own binding (delete the word right of the
  // caret) would take the key first.
  const int ctrlDelete = QKeyCombination(Qt::ControlModifier, Qt::Key_Delete).toCombined();
  if (QsciCommand* c = RichEdit1->standardCommands()->boundTo(ctrlDelete))
    c->key() == ctrlDelete ? c->setKey(0) : c->setAlternateKey(0);
}

bool TMainForm::editCommandsLocked() const {
  return TransferLocked || Transfer.Active || Transfer.LogView || SpeedButton[13]->isEnabled();
}

void TMainForm::SetEditCommandsForTransfer(bool enable) {
  FindDialog1->setEnabled(enable);
  ReplaceDialog1->setEnabled(enable);
  for (QAction* a : {EditPaste_s, EditAll_s, EditDateTime_s, EditDate_s, FindDo_s, Replace_s}) a->setEnabled(enable);
  if (!enable)
    for (QAction* a : {EditUndo_s, EditCut_s, EditCopy_s, EditDelete_s}) a->setEnabled(false);
}

void TMainForm::EditMenuClick() {
  EditUndo->setIcon(SpeedButton[7]->icon());
  bool canUndo = RichEdit1->canUndo();
  for (QAction* a : {EditUndo, EditUndo_s}) a->setEnabled(canUndo);
  SpeedButton[7]->setEnabled(canUndo);
  // The abort button is enabled while a transfer or a manual scan runs.
  bool sel = RichEdit1->hasSelectedText() && !SpeedButton[13]->isEnabled();
  for (QAction* a : {EditCut, EditCut_s, EditCopy, EditCopy_s, EditDelete, EditDelete_s}) a->setEnabled(sel);
  SpeedButton[4]->setEnabled(sel);
  SpeedButton[5]->setEnabled(sel);
}

void TMainForm::FindMenuClick() { FindDo->setIcon(SpeedButton[12]->icon()); }

void TMainForm::editorCommand(void (QsciScintilla::*command)()) {
  if (editCommandsLocked()) return;
  (RichEdit1->*command)();
  EditMenuClick();
}

void TMainForm::EditUndoClick() { editorCommand(&QsciScintilla::undo); }
void TMainForm::EditCutClick() { editorCommand(&QsciScintilla::cut); }
void TMainForm::EditCopyClick() { editorCommand(&QsciScintilla::copy); }
void TMainForm::EditPasteClick() { editorCommand(&QsciScintilla::paste); }
void TMainForm::EditDeleteClick() { editorCommand(&QsciScintilla::removeSelectedText); }

void TMainForm::EditAllClick() {
  if (editCommandsLocked()) return;
  RichEdit1->selectAll(true);
  if (RichEdit1->hasSelectedText() && InsertMode) {
    SetEditStatus(5, "選択範囲");
    EditMenuClick();
  }
}

void TMainForm::EditDateTimeClick() { insertDateComment(true); }
void TMainForm::EditDateClick() { insertDateComment(false); }

void TMainForm::insertDateComment(bool withTime) {
  if (editCommandsLocked()) return;
  const QDateTime now = QDateTime::currentDateTime();
  const std::string date = utf8(localeDateText(now.date()));
  const std::string time = withTime ? utf8(localeTimeText(now.time())) : std::string();
  RichEdit1->SendScintilla(QsciScintilla::SCI_REPLACESEL, dateComment(date, time).c_str());
  EditMenuClick();
}

std::string TMainForm::selectedTextUtf8() const {
  long start = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  long end = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
  return std::string(RichEdit1->textView().substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

void TMainForm::FindDoClick() {
  if (editCommandsLocked()) return;
  if (RichEdit1->hasSelectedText()) FindDialog1->setFindText(q(findTextFromSelection(selectedTextUtf8())));
  FindDialog1->showDialog();
}

void TMainForm::ReplaceClick() {
  if (editCommandsLocked()) return;
  if (RichEdit1->hasSelectedText()) ReplaceDialog1->setFindText(q(findTextFromSelection(selectedTextUtf8())));
  ReplaceDialog1->showDialog();
}

void TMainForm::FindNextClick() {
  if (editCommandsLocked()) return;
  // Nothing to find yet: ask for it.
  if (FindDialog1->findText().isEmpty()) {
    FindDoClick();
    return;
  }
  FindDialog1Find();
}

void TMainForm::selectFound(long position, long length) {
  // A find asked for in an active find or replace dialog leaves it the keyboard, so that Enter
  // there finds the next one; the editor only shows the hit. From the window (F3, the menu, the
  // button) the keys go to the editor again.
  QWidget* active = QApplication::activeWindow();
  if (active != FindDialog1 && active != ReplaceDialog1) activateWindow();
  RichEdit1->setFocus();
  RichEdit1->setCaretPos(position);
  ScrollAndSelect(position, length);
  ShowCaretPos();
  EditMenuClick();   // the found text can be cut or copied at once
}

void TMainForm::notFound(const char* caption) {
  prompts().show(Prompt::box(caption, kNotFound, PromptButtons::Ok, PromptIcon::Information));
}

void TMainForm::FindDialog1Find() {
  if (editCommandsLocked()) return;
  const std::string what = utf8(FindDialog1->findText());
  if (what.empty()) return;
  const long start = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  const long end = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
  const bool down = FindDialog1->searchDown();
  std::optional<size_t> hit = down ? findDown(RichEdit1->textView(), what, static_cast<size_t>(start),
                                              static_cast<size_t>(end - start))
                                   : findUp(RichEdit1->textView(), what, static_cast<size_t>(start));
  if (!hit) {
    notFound("編集");
    return;
  }
  selectFound(static_cast<long>(*hit), static_cast<long>(what.size()));
  if (!down) SelectProgramItem(Document.CaretLine);
}

bool TMainForm::FindNextForReplace(long start) {
  const std::string what = utf8(ReplaceDialog1->findText());
  const long selStart = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  const long selEnd = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
  std::optional<size_t> hit =
      findDown(RichEdit1->textView(), what, static_cast<size_t>(start), static_cast<size_t>(selEnd - selStart));
  if (!hit) return false;
  selectFound(static_cast<long>(*hit), static_cast<long>(what.size()));
  return true;
}

void TMainForm::ReplaceDialog1Find() {
  if (editCommandsLocked() || ReplaceDialog1->findText().isEmpty()) return;
  if (!FindNextForReplace(RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART))) notFound("置換");
}

void TMainForm::ReplaceDialog1Replace(bool all) {
  if (editCommandsLocked()) return;
  const std::string what = utf8(ReplaceDialog1->findText());
  const std::string with = utf8(ReplaceDialog1->replaceText());
  if (what.empty()) return;
  if (!all) {
    Timer4->setInterval(60000);
    if (std::optional<std::string> r = replacementForSelection(selectedTextUtf8(), what, with))
      RichEdit1->replaceSelection(*r);   // whole, as replace all writes it; the next find starts behind it
    ReplaceDialog1Find();
    return;
  }
  if (!findDown(RichEdit1->textView(), what, 0, 0)) {
    notFound("すべて置換");
    return;
  }
  ReplaceDialog1->close();
  Timer4->setInterval(60000);
  // One edit from the first occurrence to the end of the last: one undo step, one pass over the text.
  text::ReplacedSpan span = replaceAllOccurrences(RichEdit1->textView(), what, with);
  RichEdit1->replaceRange(static_cast<long>(span.begin), static_cast<long>(span.end), span.replacement);
  Timer4->stop();
  RichEdit1->setCaretPos(0);
  ScrollAndSelect(0, 0);
  ShowCaretPos();
  prompts().show(Prompt::box("すべて置換", "すべて置換しました｡", PromptButtons::Ok, PromptIcon::Information));
  // The headers may have changed: the jump search and the DNC and selection sends read the index,
  // so it is rebuilt as after any edit rather than left stale until the next one.
  if (!OptionValues.NoAutoIndex) {
    Timer4->setInterval(1000);
    Timer4->start();
  }
}

void TMainForm::ReplaceDialog1Close() { Timer4->setInterval(100); }

// How the editor behaves beyond the control itself, and the status display of the document.
#include <algorithm>
#include <climits>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/find_dialogs.h"
#include "editor/qt/nc_editor.h"
#include "util/cp932.h"
#include "util/utility.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Length in bytes of the UTF-8 sequence starting with this byte.
int utf8Length(unsigned char c) { return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }
}  // namespace

std::string TMainForm::MakeTitle(int mode, const std::string& file, const std::string& fileNameOnly) const {
  return makeTitle(mode, file, fileNameOnly, Document.VersionText);
}

void TMainForm::SetEditStatus(int panel, const std::string& text) {
  if (panel == 0) StatusBar1->setPanel(0, q("ｻｲｽﾞ : " + text));
  else if (panel == 1) StatusBar1->setPanel(1, QStringLiteral("1 , 1"));
  else StatusBar1->setPanel(panel, q(text));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  AppMessage(watched, event);
  return false;   // the hook never takes a message away
}

void TMainForm::AppMessage(QObject* watched, QEvent* event) {
  QEvent::Type t = event->type();
  // Only key events count; other events never carry the abort.
  if (t != QEvent::KeyPress && t != QEvent::KeyRelease) return;
  auto* k = static_cast<QKeyEvent*>(event);
  if (t == QEvent::KeyPress && k->key() == Qt::Key_F1 && watched == RichEdit1 &&
      !SpeedButton[13]->isEnabled() && OptionValues.F1Completion == "Y") {
    completionKey();
    return;
  }
  if (SpeedButton[13]->isEnabled() && (k->key() == Qt::Key_Escape || k->key() == Qt::Key_F3))
    Transfer.AbortRequested = true;
  // The Space key asks a step send for its next line, like the step button.
  if (t == QEvent::KeyPress && k->key() == Qt::Key_Space && Transfer.Active && OptionValues.StepSend)
    StepRequested = true;
}

CompletionMark TMainForm::completionMark() const {
  return {static_cast<long>(RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART)),
          static_cast<long>(RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND)), EditCount};
}

void TMainForm::completionKey() {
  // The control reports caret moves late, when it next paints, so its signals cannot tell a click from
  // a step's own selection: a run goes on only while the editor is exactly as its last step left it.
  CompletionStep step;
  switch (completionTurn(Completion, completionMark())) {
    case CompletionTurn::Next:
      step = nextCompletion(Completion);
      break;
    case CompletionTurn::Start: {
      long pos = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
      int line = RichEdit1->lineOfPos(pos);
      long start = RichEdit1->lineStartPos(line);
      std::string before = std::string(RichEdit1->textView().substr(start, pos - start));
      step = startCompletion(Completion, before);
      break;
    }
    case CompletionTurn::Refuse:
      Completion.Active = false;
      QApplication::beep();
      return;
  }
  long selStart = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  switch (step.action) {
    case CompletionStep::Insert: {
      // What is selected is what went in: the next step replaces or removes no more than that.
      const long end = RichEdit1->replaceSelection(step.rest);
      RichEdit1->SendScintilla(QsciScintilla::SCI_SETSEL, selStart, end);
      break;
    }
    case CompletionStep::Remove:
      RichEdit1->SendScintilla(QsciScintilla::SCI_REPLACESEL, "");
      QApplication::beep();
      break;
    case CompletionStep::Beep:
      QApplication::beep();
      break;
  }
  Completion.Left = completionMark();
}

void TMainForm::RichEdit1Change() {
  if (!RichEdit1->isModified()) return;
  if (Document.TitleMode != 4) {
    TitleModeBeforeChange = Document.TitleMode;
    TitleBeforeChange = windowTitle();
  }
  Document.TitleMode = 4;
  setTitle(MakeTitle(4, SaveDialogFileName, OptionValues.TitleFileNameOnly));
  SetEditStatus(4, "<変更>");
  if (!OptionValues.NoAutoIndex) {
    Timer4->setInterval(1000);
    Timer4->start();
  }
}

void TMainForm::RichEdit1KeyDown(QKeyEvent* e, bool down) {
  int key = e->key();
  if (Completion.Active && key != Qt::Key_F1) {
    Completion.Active = false;
    // Only the rest the completion left selected is kept; a selection made since is the user's.
    if (leftByCompletion(Completion, completionMark()) && key != Qt::Key_Backspace && key != Qt::Key_Escape) {
      long end = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
      RichEdit1->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(end));
    }
  }
  if (Transfer.AbortClicked) return;
  ShowCaretPos();
  SelectProgramItem(Document.CaretLine);
  SetEditStatus(5, RichEdit1->hasSelectedText() ? "選択範囲" : "");
  if (key == Qt::Key_Insert && !down) InsertMode = !RichEdit1->overwriteMode();
  RichEdit1SelectionChange();
  EditMenuClick();
  if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
    caretRule();
    return;
  }
  // F3 is find next only while no transfer runs; during one the application's hook takes it as
  // the abort request.
  if (key == Qt::Key_F3 && down && !e->isAutoRepeat() && !editCommandsLocked() &&
      !FindDialog1->findText().isEmpty())
    FindNextClick();
}

QChar TMainForm::RichEdit1KeyPress(QChar key) {
  if (key >= 'a' && key <= 'z') key = key.toUpper();
  Timer4->stop();
  if ((key == 'O' || key == ':') && Document.CaretColumn == 1) {
    if (ProgramIndex.Prefix.empty()) ProgramIndex.Prefix = std::string(1, key.toLatin1());
    else if (ProgramIndex.Prefix[0] != key.toLatin1()) key = QChar(ProgramIndex.Prefix[0]);
  }
  return key;
}

void TMainForm::RichEdit1MouseDown() {
  if (Transfer.AbortClicked || Transfer.Active) return;
  ShowCaretPos();
  SelectProgramItem(Document.CaretLine);
  SetEditStatus(5, RichEdit1->hasSelectedText() ? "選択範囲" : "");
  EditMenuClick();
}

void TMainForm::RichEdit1SelectionChange() {
  // In pixels whatever unit the set's font size is in (points, as a rule); the least int has no
  // positive counterpart.
  const int height = std::abs(std::max(RichEdit1->fontPixelHeight(), -INT_MAX));
  InsertMode = !RichEdit1->overwriteMode();
  if (InsertMode) {
    StatusBar1->setPanel(3, QString::fromUtf8("挿入"));
    RichEdit1->setCaretWidthPixels(1);
  } else {
    StatusBar1->setPanel(3, QString::fromUtf8("上書"));
    RichEdit1->setCaretWidthPixels(height / 2);
  }
  ShowCaretPos();
}

std::string TMainForm::caretCharacterBytes() const {
  long pos = RichEdit1->caretPos();
  int line = RichEdit1->lineOfPos(pos);
  long end = RichEdit1->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  if (pos >= end) return {};
  // Only the character's own bytes: asking for the whole text would move the editor's gap.
  char utf8[4];
  int n = utf8Length(static_cast<unsigned char>(RichEdit1->SendScintilla(QsciScintilla::SCI_GETCHARAT, pos)));
  for (int i = 0; i < n; ++i)
    utf8[i] = static_cast<char>(RichEdit1->SendScintilla(QsciScintilla::SCI_GETCHARAT, pos + i));
  return cp932::toCp932(std::string_view(utf8, static_cast<size_t>(n)));
}

void TMainForm::ShowCaretPos() {
  long pos = RichEdit1->caretPos();
  Document.CaretLine = RichEdit1->lineOfPos(pos) + 1;
  Document.CaretColumn = RichEdit1->columnOfPos(pos) + 1;
  StatusBar1->setPanel(1, QString("%1 , %2").arg(Document.CaretLine).arg(Document.CaretColumn));
  if (RichEdit1->hasSelectedText() && InsertMode) StatusBar1->setPanel(2, QString());
  else StatusBar1->setPanel(2, q(Utility.FormatCharCode(caretCharacterBytes())));
}

void TMainForm::ScrollAndSelect(long position, long length) {
  int line = RichEdit1->lineOfPos(position);
  RichEdit1->setFirstVisibleLine(line - 1);
  long start = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  RichEdit1->SendScintilla(QsciScintilla::SCI_SETSEL, start, start + length);
}

void TMainForm::caretRule() {
  int first = RichEdit1->firstVisibleLine();
  long pos = RichEdit1->lineStartPos(first);
  RichEdit1->setCaretPos(pos);
  ScrollAndSelect(pos, 0);
  ShowCaretPos();
}

bool TMainForm::RichEdit1MouseWheel(QWheelEvent* e) {
  if (e->angleDelta().y() == 0) return false;   // a sideways wheel scrolls as the control does
  int line = RichEdit1->lineOfPos(RichEdit1->caretPos());
  line += e->angleDelta().y() > 0 ? -1 : 1;
  if (line < 0) line = 0;
  if (line >= RichEdit1->lineCountAll()) line = RichEdit1->lineCountAll() - 1;
  long pos = RichEdit1->lineStartPos(line);
  RichEdit1->setCaretPos(pos);
  ScrollAndSelect(pos, 0);
  RichEdit1->viewport()->update();
  ShowCaretPos();
  return true;
}

void TMainForm::EditWndProc(int) {
  // The bar has moved the view already. The caret rule shows the caret as the second visible line,
  // so the caret goes to the line that keeps this view: the second one, the first at the very top.
  const int first = RichEdit1->firstVisibleLine();
  const int line = std::min(first > 0 ? first + 1 : 0, RichEdit1->lineCountAll() - 1);
  long pos = RichEdit1->lineStartPos(line);
  RichEdit1->setCaretPos(pos);
  ScrollAndSelect(pos, 0);
  ShowCaretPos();
}

void TMainForm::RichEdit1SelectionFollows() {
  if (SpeedButton[13]->isEnabled()) return;   // a transfer or scan owns the panels and commands
  // In overwrite mode a selection made by a command (select all) leaves the panel as it is; the
  // key and mouse handlers show the ones made by hand.
  if (!RichEdit1->hasSelectedText()) SetEditStatus(5, "");
  else if (InsertMode) SetEditStatus(5, "選択範囲");
  EditMenuClick();
}

void TMainForm::RichEdit1ModifiedFollows() {
  if (RichEdit1->isModified() || Document.TitleMode != 4 || TitleModeBeforeChange == 0) return;
  Document.TitleMode = TitleModeBeforeChange;
  setWindowTitle(TitleBeforeChange);
  SetEditStatus(4, "");
}

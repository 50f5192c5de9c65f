// The jump-target search of the editor's popup menu and the breakpoint gutter.
#include "app/main_form.h"
#include "editor/breakpoint.h"
#include "editor/jump_search.h"
#include "editor/qt/nc_editor.h"
#include "util/prompts.h"

void TMainForm::connectJump() {
  connect(jump, &QAction::triggered, this, &TMainForm::jumpClick);
  connect(jump_bp, &QAction::triggered, this, &TMainForm::jump_bpClick);
  RichEdit1->gutterClickHook = [this](int line) { RichEdit3MouseDown(line); };
}

void TMainForm::jumpClick() {
  if (RichEdit1->length() == 0) return;
  updateIndexNow();
  long selStart = RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  BufferLines lines = RichEdit1->lines();
  // The status shows while the search runs (it processes no events): it is painted at once.
  JumpSearchResult r = findJumpTarget(lines, RichEdit1->lineOfPos(selStart), ProgramIndex.items(),
                                      [this](const std::string& status) {
                                        SetEditStatus(6, status);
                                        StatusBar1->repaint();
                                      });
  // An index item may point past the end of a text edited since the last scan.
  bool found = r.found && r.line < RichEdit1->lineCountAll();
  if (found) {
    long pos = RichEdit1->lineStartPos(r.line);
    RichEdit1->setCaretPos(pos);
    ScrollAndSelect(pos, static_cast<long>(r.length));
    RichEdit1->setFocus();
    if (r.indexItem >= 0) IndexCombo->selectItem(r.indexItem);
  }
  if (r.message) {
    // Without a caption of its own it is the plain dialog titled by the application.
    bool plain = r.message->caption.empty();
    prompts().show(Prompt::box(plain ? "TesvoV3" : r.message->caption, r.message->text, PromptButtons::Ok,
                               plain ? PromptIcon::None : PromptIcon::Information));
  }
  if (r.clearStatus) SetEditStatus(6, "");
  if (found) ShowCaretPos();
}

void TMainForm::jump_bpClick() {
  int line = Document.BreakpointLine;
  if (line < 1 || line > RichEdit1->lineCountAll()) return;
  long pos = RichEdit1->lineStartPos(line - 1);
  RichEdit1->setCaretPos(pos);
  ScrollAndSelect(pos, static_cast<long>(RichEdit1->lineTextUtf8(line - 1).size()));
  RichEdit1->setFocus();
  ShowCaretPos();
  SelectProgramItem(Document.CaretLine);
}

void TMainForm::RichEdit3MouseDown(int line) {
  // The gutter is locked with the rest of the window while a transfer runs.
  if (!Transfer.Active && !TransferLocked) {
    bool empty = line > RichEdit1->lineCountAll() || RichEdit1->lineTextUtf8(line - 1).empty();
    switch (clickBreakpoint(Document.BreakpointLine, line, empty)) {
      case BreakpointChange::Set: jump_bp->setEnabled(true); break;
      case BreakpointChange::Cleared: jump_bp->setEnabled(false); break;
      case BreakpointChange::None: break;
    }
    RichEdit1->setBreakpointMark(Document.BreakpointLine);
  }
  RichEdit1->setFocus();
}

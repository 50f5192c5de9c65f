// The DNC send from the window: the send, the target search and the DNC dialog's hooks into the
// editor, the index and the file dialog.
#include <QApplication>

#include "app/forms.h"
#include "app/main_form.h"
#include "comm/qt/dnc_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "util/cp932.h"

void TMainForm::makeSenders() {
  Sender = std::make_unique<TSendProcedure>(*Engine);
  DncSearch = std::make_unique<TDncTargetSearch>(*Host, Transfer, Dnc, ProgramIndex);
  DncSender = std::make_unique<TDncSend>(*Sender, Dnc, *DncSearch);
  DncSender->ShowDncDialog = [this] {
    if (!DncForm) createForms(this);
    DncForm->SetPrograms(ProgramIndex.items());
    return DncForm->Ask(Dnc);
  };
  DncSender->LockWindow = [this] { SetControlsForTransfer(false); };
}

void TMainForm::SendDnc() { DncSender->SendDnc(); }

int TMainForm::FindDncTarget(int line, int mode) { return DncSearch->FindDncTarget(line, mode); }

void TMainForm::connectDncForm() {
  TDncForm::Host& h = DncForm->host;
  h.lineCount = [this] { return RichEdit1->lineCountAll(); };
  h.line = [this](int i) { return cp932::toCp932(RichEdit1->lineTextUtf8(i)); };
  h.findDncTarget = [this](int line, int mode) { return FindDncTarget(line, mode); };
  h.chooseFile = [this]() -> std::optional<TDncForm::Host::FileChoice> {
    auto choice = runFileDialog({false, "", Document.DataFolder, "", OptionValues.FilterIndex});
    if (!choice) return std::nullopt;
    return TDncForm::Host::FileChoice{choice->path, choice->filterIndex};
  };
  h.keepFilterIndex = [](int index) { OptionValues.FilterIndex = index; };
  h.appendFile = [this](const std::string& file) { return appendDncFile(file); };
  h.programItems = [this] { return ProgramIndex.items(); };
  h.processMessages = [] { QApplication::processEvents(); };
}

bool TMainForm::appendDncFile(const std::string& file) {
  EditorText read = ReadEditorText(file);
  if (!read.text) return false;
  ProgramIndex.Complete = false;
  // The editor is read-only while the DNC send prepares; the text grows below by one line break.
  // Its new lines take the document's line end, as pasted lines do.
  const bool readOnly = RichEdit1->isReadOnly();
  // The added programs are no edit of the document: unsaved edits made before keep their save
  // question, and an unedited document stays unedited.
  const bool modified = RichEdit1->isModified();
  RichEdit1->setReadOnly(false);
  const LineEnd lineEnd = RichEdit1->lineEnd();
  const std::string added = std::string(lineEndText(lineEnd)) + withLineEnds(*read.text, lineEnd);
  RichEdit1->SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<uintptr_t>(added.size()), added.c_str());
  RichEdit1->setReadOnly(readOnly);
  if (!modified) RichEdit1->setModified(false);
  // The index is rebuilt here and now: the automatic scan does not run during a transfer and may be
  // switched off, so waiting for it could wait for ever.
  rescanIndex();
  ProgramIndex.Complete = true;
  return true;
}

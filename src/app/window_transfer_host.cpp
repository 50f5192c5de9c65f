#include "app/window_transfer_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app/main_form.h"
#include "comm/qt/auto_form.h"
#include "editor/qt/nc_editor.h"
#include "config/options.h"
#include "util/cp932.h"
#include "util/utility.h"

void WindowTransferHost::processMessages() { QApplication::processEvents(QEventLoop::AllEvents); }

int64_t WindowTransferHost::monotonicMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

void WindowTransferHost::sleepMs(int ms) {
  if (ms <= 0) {
    processMessages();
    return;
  }
  // Waits in an event loop: events are handled as they come and the thread sleeps in between.
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void WindowTransferHost::setTransferStatus(int panel, const std::string& text) {
  form_->SetTransferStatus(panel, text);
  form_->StatusBar2->repaint();
}

void WindowTransferHost::setDsrLamp(LampColor color) {
  form_->LabeledEdit1->setStyleSheet(QString("color: %1; background: transparent;")
                                         .arg(color == LampColor::Blue ? "blue" : "red"));
}

void WindowTransferHost::setCtsLamp(const std::string& text) {
  form_->LabeledEdit2->setText(QString::fromStdString(text));
}

void WindowTransferHost::setTransferLabel(const std::string& text) {
  form_->Label2->setText(QString::fromStdString(text));
}

void WindowTransferHost::setProgressRange(int minimum, int maximum) {
  if (form_->ProgressBar) form_->ProgressBar->setRange(minimum, maximum);
}

void WindowTransferHost::setProgressPosition(int position) {
  if (form_->ProgressBar) form_->ProgressBar->setValue(position);
}

TWindowBounds WindowTransferHost::mainWindowBounds() {
  return {form_->y(), form_->x(), form_->height(), form_->width()};
}

std::optional<std::string> WindowTransferHost::askAutoSelectNumber() {
  if (!AutoForm) AutoForm = new TAutoForm(form_);
  return AutoForm->Ask();
}

int WindowTransferHost::editorLineCount() { return form_->RichEdit1->lineCountAll(); }

std::string WindowTransferHost::editorLine(int index) {
  return cp932::toCp932(form_->RichEdit1->lineTextUtf8(index));
}

std::string WindowTransferHost::documentPath() { return form_->SaveDialogFileName; }
int WindowTransferHost::breakpointLine() { return form_->Document.BreakpointLine; }
bool WindowTransferHost::isDocumentModified() { return form_->RichEdit1->isModified(); }

void WindowTransferHost::selectEditorLine(int index) {
  NcEditor* ed = form_->RichEdit1;
  long start = ed->lineStartPos(index);
  long end = ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index));
  ed->setCaretPos(start);
  form_->ScrollAndSelect(start, end - start);
}

void WindowTransferHost::focusEditor() { form_->RichEdit1->setFocus(); }
void WindowTransferHost::setEditorReadOnly(bool readOnly) { form_->RichEdit1->setReadOnly(readOnly); }

void WindowTransferHost::setEditorContextMenu(bool enabled) {
  form_->RichEdit1->setContextMenuPolicy(enabled ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void WindowTransferHost::setTitleMode(int mode) {
  form_->Document.TitleMode = mode;
  form_->setTitle(form_->MakeTitle(mode, form_->SaveDialogFileName, OptionValues.TitleFileNameOnly));
}

void WindowTransferHost::setEditStatus(int panel, const std::string& text) { form_->SetEditStatus(panel, text); }
int WindowTransferHost::programItemCount() { return static_cast<int>(form_->ProgramIndex.size()); }

void WindowTransferHost::addSentProgramItem(int line, const std::string& header) {
  form_->ProgramIndex.addSentItem(line, header);
  form_->IndexCombo->setItems(form_->ProgramIndex.items(), form_->ProgramIndex.size() - 1);
}

void WindowTransferHost::showTransferView(bool transfer) {
  form_->Label1->setVisible(!transfer);
  form_->ComboBox1->setVisible(!transfer);
  form_->BitBtn1->setVisible(!transfer);
  for (QWidget* w : {static_cast<QWidget*>(form_->Label2), static_cast<QWidget*>(form_->LabeledEdit1),
                     static_cast<QWidget*>(form_->LabeledEdit2), static_cast<QWidget*>(form_->LabeledEdit1Label),
                     static_cast<QWidget*>(form_->LabeledEdit2Label)})
    w->setVisible(transfer);
}

void WindowTransferHost::enableStepButton(bool enabled) { form_->SpeedButton[14]->setEnabled(enabled); }

bool WindowTransferHost::takeStepRequest() {
  bool asked = form_->StepRequested;
  form_->StepRequested = false;
  return asked;
}

void WindowTransferHost::startEstimateTimer() {
  form_->Timer2->setInterval(10000);
  form_->Timer2->start();
}
void WindowTransferHost::stopEstimateTimer() { form_->Timer2->stop(); }
void WindowTransferHost::startFinishingTimer() { form_->Timer1->start(); }

void WindowTransferHost::suspendScreenSaver() {
  if (screenSaverHeld_) return;
  screenSaverHeld_ = true;
  Utility.ScreenSaverActive(false);
}

void WindowTransferHost::restoreScreenSaver() {
  if (!screenSaverHeld_) return;
  screenSaverHeld_ = false;
  Utility.ScreenSaverActive(true);
}

void WindowTransferHost::closeProgram() {
  form_->ClosingAfterTransfer = true;
  QTimer::singleShot(0, form_, [f = form_] {
    f->close();
    // A close that the save question kept open must not disarm the refusal for later transfers.
    f->ClosingAfterTransfer = false;
  });
}

void WindowTransferHost::powerOff() { Utility.PowerOff(); }

void WindowReceiveView::stopProgramScan() { form_->Timer4->stop(); }

void WindowReceiveView::appendReceivedLine(const std::string& lineCp932) {
  NcEditor* ed = form_->RichEdit1;
  // Appending needs a writable editor; the lock puts it back as it was.
  bool readOnly = ed->isReadOnly();
  ed->setReadOnly(false);
  std::string text = (ed->length() > 0 ? "\r\n" : "") + cp932::toUtf8(lineCp932);
  ed->SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.c_str());
  ed->setReadOnly(readOnly);
}

void WindowReceiveView::clearReceivedLines() {
  form_->RichEdit1->clearText();
  form_->RichEdit1->setModified(false);
}

void WindowReceiveView::showTitle(int mode, const std::string& file, const std::string& fileNameOnly) {
  form_->Document.TitleMode = mode;
  form_->setTitle(form_->MakeTitle(mode, file, fileNameOnly));
}

void WindowReceiveView::newDocument() { form_->open1Click(); }

#include "app/window_transfer_host.h"

#include <QApplication>
#include <algorithm>

#include <poll.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include "app/main_form.h"
#include "comm/qt/auto_form.h"
#include "editor/qt/nc_editor.h"
#include "config/options.h"
#include "util/cp932.h"
#include "util/utility.h"

void WindowTransferHost::processMessages() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastPump_ < std::chrono::milliseconds(kPumpIntervalMs)) return;
  lastPump_ = now;
  QApplication::processEvents(QEventLoop::AllEvents);
}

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
  lastPump_ = std::chrono::steady_clock::now();
}

void WindowTransferHost::waitForHandle(int fd, bool output, int maxMs) {
  // At line speed the bytes come and go one at a time, and waking for each would cost more than
  // the line: the wait first sleeps kLineBatchMs, so that one wake handles the bytes of that time,
  // and then, when the port is not ready yet, sleeps in the kernel until it is or the time is up.
  // Events are handled meanwhile.
  const int batchMs = std::min(kLineBatchMs, maxMs);
  sleepMs(batchMs);
  if (maxMs <= batchMs) return;
  pollfd p{fd, static_cast<short>(output ? POLLOUT : POLLIN), 0};
  if (::poll(&p, 1, 0) != 0) return;
  QEventLoop loop;
  QSocketNotifier notifier(static_cast<qintptr>(fd), output ? QSocketNotifier::Write : QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  QTimer::singleShot(maxMs - batchMs, &loop, &QEventLoop::quit);
  loop.exec();
  lastPump_ = std::chrono::steady_clock::now();
}

void WindowTransferHost::setTransferStatus(int panel, const std::string& text) {
  display_.setTransferStatus(panel, text);
}

void WindowTransferHost::setDsrLamp(LampColor color) { display_.setDsrLamp(color == LampColor::Blue); }
void WindowTransferHost::setCtsLamp(const std::string& text) { display_.setCtsLamp(text); }
void WindowTransferHost::setTransferLabel(const std::string& text) { display_.setTransferLabel(text); }

void WindowTransferHost::setProgressRange(int minimum, int maximum) {
  display_.flush();
  if (form_->ProgressBar) form_->ProgressBar->setRange(minimum, maximum);
}

void WindowTransferHost::setProgressPosition(int position) { display_.setProgressPosition(position); }

TWindowBounds WindowTransferHost::mainWindowBounds() {
  // Asked before a dialog is placed: the window shows where the transfer stands meanwhile.
  display_.flush();
  return {form_->y(), form_->x(), form_->height(), form_->width()};
}

std::optional<std::string> WindowTransferHost::askAutoSelectNumber() {
  display_.flush();
  if (!AutoForm) AutoForm = new TAutoForm(form_);
  return AutoForm->Ask();
}

int WindowTransferHost::editorLineCount() { return form_->RichEdit1->lineCountAll(); }

std::string WindowTransferHost::editorLine(int index) {
  return cp932::toCp932(form_->RichEdit1->lineTextUtf8(index));
}

std::string WindowTransferHost::editorLineLacks(int index) {
  return cp932::missingCharacters(form_->RichEdit1->lineTextUtf8(index));
}

int WindowTransferHost::nextLineLacking(int from) {
  // Only a line with a byte past ASCII can hold such a character: a program of plain NC words is
  // looked through at memory speed, without a line's conversion.
  NcEditor* e = form_->RichEdit1;
  const std::string_view text = e->textView();
  const int lines = e->lineCountAll();
  for (int line = std::max(from, 0); line < lines;) {
    const size_t start = static_cast<size_t>(e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
    const auto wide = std::find_if(text.begin() + static_cast<long>(std::min(start, text.size())), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (wide == text.end()) return -1;
    line = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<long>(wide - text.begin())));
    if (!editorLineLacks(line).empty()) return line;
    ++line;
  }
  return -1;
}

std::string WindowTransferHost::documentPath() { return form_->SaveDialogFileName; }
int WindowTransferHost::breakpointLine() { return form_->Document.BreakpointLine; }
bool WindowTransferHost::isDocumentModified() { return form_->RichEdit1->isModified(); }

void WindowTransferHost::selectEditorLine(int index) { display_.selectEditorLine(index); }

void WindowTransferHost::focusEditor() { form_->RichEdit1->setFocus(); }

void WindowTransferHost::setEditorReadOnly(bool readOnly) {
  display_.flush();
  form_->RichEdit1->setReadOnly(readOnly);
}

void WindowTransferHost::setEditorContextMenu(bool enabled) {
  form_->RichEdit1->setContextMenuPolicy(enabled ? Qt::CustomContextMenu : Qt::NoContextMenu);
}

void WindowTransferHost::setTitleMode(int mode) {
  display_.flush();
  form_->Document.TitleMode = mode;
  form_->setTitle(form_->MakeTitle(mode, form_->SaveDialogFileName, OptionValues.TitleFileNameOnly));
}

void WindowTransferHost::setEditStatus(int panel, const std::string& text) {
  display_.flush();
  form_->SetEditStatus(panel, text);
}
int WindowTransferHost::programItemCount() { return static_cast<int>(form_->ProgramIndex.size()); }

void WindowTransferHost::addSentProgramItem(int line, const std::string& header) {
  form_->ProgramIndex.addSentItem(line, header);
  form_->IndexCombo->setItems(form_->ProgramIndex.items(), form_->ProgramIndex.size() - 1);
}

void WindowTransferHost::showTransferView(bool transfer) {
  display_.flush();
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

void WindowTransferHost::startFinishingTimer() {
  display_.flush();
  form_->Timer1->start();
}

void WindowTransferHost::suspendScreenSaver() {
  if (screenSaverHeld_) return;
  screenSaverHeld_ = true;
  Utility.ScreenSaverActive(false);
}

void WindowTransferHost::restoreScreenSaver() {
  display_.flush();
  if (!screenSaverHeld_) return;
  screenSaverHeld_ = false;
  Utility.ScreenSaverActive(true);
}

void WindowTransferHost::transferEnded(bool completed) { form_->ExitStatus.transferEnded(completed); }

void WindowTransferHost::closeProgram() {
  display_.flush();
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
  form_->Host->display().appendEditorLine(cp932::toUtf8(lineCp932));
}

void WindowReceiveView::clearReceivedLines() {
  form_->Host->display().dropEditorLines();
  form_->RichEdit1->clearText();
  form_->RichEdit1->setModified(false);
}

void WindowReceiveView::showTitle(int mode, const std::string& file, const std::string& fileNameOnly) {
  form_->Host->display().flush();
  form_->Document.TitleMode = mode;
  form_->setTitle(form_->MakeTitle(mode, file, fileNameOnly));
}

void WindowReceiveView::newDocument() {
  form_->Host->display().flush();
  form_->open1Click();
}

void WindowReceiveView::keepUnsavedLines(const std::string& linesCp932) {
  form_->Host->display().dropEditorLines();
  NcEditor* ed = form_->RichEdit1;
  // Put in as a load would (the editor is locked for the transfer), then marked as never saved.
  const bool readOnly = ed->isReadOnly();
  ed->setReadOnly(false);
  ed->blockSignals(true);
  ed->setTextUtf8(cp932::toUtf8(linesCp932));
  ed->blockSignals(false);
  // Set without change notices: the index and a completion run must not take it for the old text.
  form_->IndexChanges.note(0);
  ++form_->EditCount;
  ed->setReadOnly(readOnly);
  ed->setModified(true);
  // Title and panel as after any edit.
  form_->RichEdit1Change();
  // The index of the kept lines; it waits for the unlock while the transfer is active.
  form_->Timer4->setInterval(1);
  form_->Timer4->start();
}

#include "app/window_transfer_host.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "app/main_form.h"
#include "comm/qt/auto_form.h"
#include "editor/qt/nc_editor.h"
#include "util/cp932.h"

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

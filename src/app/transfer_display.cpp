#include "app/transfer_display.h"

#include "app/main_form.h"
#include "editor/qt/nc_editor.h"

TransferDisplay::TransferDisplay(TMainForm* form) : form_(form) {
  timer_.setSingleShot(true);
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &TransferDisplay::flush);
}

void TransferDisplay::schedule() {
  if (!timer_.isActive()) timer_.start();
}

void TransferDisplay::setTransferStatus(int panel, const std::string& textUtf8) {
  if (panel < 0 || panel >= static_cast<int>(panels_.size())) return;
  panels_[panel] = textUtf8;
  schedule();
}

void TransferDisplay::setProgressPosition(int position) {
  progress_ = position;
  schedule();
}

void TransferDisplay::selectEditorLine(int index) {
  selectedLine_ = index;
  schedule();
}

void TransferDisplay::setDsrLamp(bool on) {
  dsr_ = on;
  schedule();
}

void TransferDisplay::setCtsLamp(const std::string& textUtf8) {
  cts_ = textUtf8;
  schedule();
}

void TransferDisplay::setTransferLabel(const std::string& textUtf8) {
  label_ = textUtf8;
  schedule();
}

void TransferDisplay::appendEditorLine(const std::string& lineUtf8) {
  // A line break before every line but the first of the text, as one append per line would do.
  if (!appended_.empty() || form_->RichEdit1->length() > 0) appended_ += "\r\n";
  appended_ += lineUtf8;
  if (!appended_.empty()) schedule();
}

void TransferDisplay::dropEditorLines() { appended_.clear(); }

void TransferDisplay::flush() {
  timer_.stop();
  for (size_t i = 0; i < panels_.size(); ++i) {
    if (!panels_[i]) continue;
    form_->SetTransferStatus(static_cast<int>(i), *panels_[i]);
    panels_[i].reset();
  }
  if (progress_) {
    if (form_->ProgressBar) form_->ProgressBar->setValue(*progress_);
    progress_.reset();
  }
  if (dsr_) {
    // A style sheet costs a restyle of the widget: only a change of colour sets it.
    if (dsrShown_ != dsr_)
      form_->LabeledEdit1->setStyleSheet(*dsr_ ? "color: blue; background: transparent;"
                                               : "color: red; background: transparent;");
    dsrShown_ = dsr_;
    dsr_.reset();
  }
  if (cts_) {
    form_->LabeledEdit2->setText(QString::fromStdString(*cts_));
    cts_.reset();
  }
  if (label_) {
    form_->Label2->setText(QString::fromStdString(*label_));
    label_.reset();
  }
  if (!appended_.empty()) {
    NcEditor* ed = form_->RichEdit1;
    // Appending needs a writable editor; the lock puts it back as it was.
    const bool readOnly = ed->isReadOnly();
    ed->setReadOnly(false);
    // The control repaints all it shows after every insert of lines. Lines that land below the view
    // change nothing there (the scroll bars are widgets of their own), unless the gutter widens.
    QWidget* view = ed->viewport();
    const long lastShown = ed->SendScintilla(
        QsciScintilla::SCI_DOCLINEFROMVISIBLE,
        ed->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE) + ed->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    const bool unseen = ed->lineCountAll() - 1 > lastShown && view->updatesEnabled();
    const long gutter = ed->SendScintilla(QsciScintilla::SCI_GETMARGINWIDTHN, 0UL);
    if (unseen) view->setAttribute(Qt::WA_UpdatesDisabled, true);
    ed->SendScintilla(QsciScintilla::SCI_APPENDTEXT, static_cast<uintptr_t>(appended_.size()), appended_.c_str());
    if (unseen) {
      view->setAttribute(Qt::WA_UpdatesDisabled, false);
      if (ed->SendScintilla(QsciScintilla::SCI_GETMARGINWIDTHN, 0UL) != gutter) view->update();
    }
    ed->setReadOnly(readOnly);
    dropEditorLines();
  }
  if (selectedLine_) {
    NcEditor* ed = form_->RichEdit1;
    const int index = *selectedLine_;
    selectedLine_.reset();
    const long start = ed->lineStartPos(index);
    const long end = ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(index));
    ed->setCaretPos(start);
    form_->ScrollAndSelect(start, end - start);
  }
}

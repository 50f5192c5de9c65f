/*
 * Shows a prompt as a modal QMessageBox: its caption, text and icon, plus standard buttons with
 * Japanese labels for the prompt's button set. The clicked button is turned back into a
 * PromptAnswer. Esc and the title bar's close fall back to fixed answers. installQtPrompts makes
 * one static instance the process-wide prompt service.
 */
#include "util/qt/qt_prompts.h"

#include <QMessageBox>
#include <QPushButton>

int QtPromptService::showInteractive(const Prompt& p) {
  QMessageBox box(parent_);
  box.setWindowTitle(QString::fromStdString(p.caption));
  box.setText(QString::fromStdString(p.text));
  switch (p.icon) {
    case PromptIcon::Warning:
    case PromptIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
    case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
    case PromptIcon::None: break;
  }
  // Each button pairs Qt's standard button, its UTF-8 label and the answer it stands for.
  struct B { QMessageBox::StandardButton role; const char* text; int answer; };
  const B ok{QMessageBox::Ok, "OK", IDOK}, cancel{QMessageBox::Cancel, "キャンセル", IDCANCEL},
      yes{QMessageBox::Yes, "はい(&Y)", IDYES}, no{QMessageBox::No, "いいえ(&N)", IDNO};
  std::vector<B> buttons;
  switch (p.buttons) {
    case PromptButtons::Ok: buttons = {ok}; break;
    case PromptButtons::OkCancel: buttons = {ok, cancel}; break;
    case PromptButtons::YesNo: buttons = {yes, no}; break;
    case PromptButtons::YesNoCancel: buttons = {yes, no, cancel}; break;
    case PromptButtons::Yes: buttons = {yes}; break;
  }
  QMessageBox::StandardButtons flags;
  for (const B& b : buttons) flags |= b.role;
  // Without a Cancel button Qt lets Esc and the close press No; a hidden one takes them instead.
  const bool hiddenCancel = p.buttons == PromptButtons::YesNo && p.escapeCancels;
  if (hiddenCancel) flags |= QMessageBox::Cancel;
  box.setStandardButtons(flags);
  // The labels are set after setStandardButtons, because a button exists only once its flag has
  // been set.
  for (const B& b : buttons) box.button(b.role)->setText(QString::fromUtf8(b.text));
  if (hiddenCancel) {
    box.button(QMessageBox::Cancel)->hide();
    // The hidden Cancel button becomes the escape button, so Esc and the close give Cancel instead
    // of No.
    box.setEscapeButton(box.button(QMessageBox::Cancel));
  }
  if (p.placed) box.move(p.left, p.top);
  int r = box.exec();
  // exec returns the standard button's value, which is compared with each shown role.
  for (const B& b : buttons)
    if (r == b.role) return b.answer;
  // Esc or the title bar's close.
  if (p.buttons == PromptButtons::YesNo) return escapeAnswerFor(p);
  if (p.buttons == PromptButtons::Yes) return IDCANCEL;
  return p.buttons == PromptButtons::Ok ? IDOK : IDCANCEL;
}

QtPromptService& installQtPrompts(QWidget* parent) {
  // One service for the whole process; a null parent keeps the parent window set earlier.
  static QtPromptService service;
  if (parent) service.setParentWindow(parent);
  setPromptService(&service);
  return service;
}

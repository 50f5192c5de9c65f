#pragma once
#include <QPointer>
#include <QWidget>

#include "util/prompts.h"

// Message boxes on QMessageBox with the Japanese captions and buttons.
class QtPromptService : public PromptService {
 public:
  void setParentWindow(QWidget* w) { parent_ = w; }

 protected:
  int showInteractive(const Prompt& p) override;

 private:
  QPointer<QWidget> parent_;
};

// Installs one QtPromptService as the program's prompt service and returns it.
QtPromptService& installQtPrompts(QWidget* parent = nullptr);

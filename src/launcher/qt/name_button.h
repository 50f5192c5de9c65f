#pragma once
// A launcher button that shows a set's name on as many lines as the button holds: the name wraps
// within the button, and only what still does not fit is elided at the end of the last line.
#include <QPushButton>
#include <QStringList>

class NameButton : public QPushButton {
 public:
  explicit NameButton(QWidget* parent = nullptr) : QPushButton(parent) {}

  // The caption's lines as the button draws them.
  QStringList shownLines() const;
  // Where the lines are drawn.
  QRect textArea() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

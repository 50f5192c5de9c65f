#pragma once
// For window tests: answers the real file dialogs and their message boxes as a user would, each
// one as it comes up, while the code under test waits in the dialog.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

class FileDialogDriver {
 public:
  // What to do in the next file dialog; the same dialog takes the next step if it is still open.
  std::deque<std::function<void(QFileDialog&, QLineEdit&)>> steps;
  // The buttons for the message boxes, in turn; a box without one is closed with Esc.
  std::deque<QMessageBox::StandardButton> answers;
  // At each step the name box, the folder shown and the title; each message box's text.
  QStringList nameBoxes;
  QStringList boxes;
  QStringList dialogDirectories;
  QStringList titles;

  // Enter on what the name box holds.
  static void pressEnter(QFileDialog&, QLineEdit& name) { QTest::keyClick(&name, Qt::Key_Return); }

  FileDialogDriver() { next(); }

 private:
  // A fresh timer each time: a dialog's step may open a message box whose loop must still see one.
  void next() { QTimer::singleShot(1, &context_, [this] { poll(); }); }
  void poll() {
    next();
    QWidget* top = QApplication::activeModalWidget();
    if (!top || !top->isVisible()) return;
    if (auto* box = qobject_cast<QMessageBox*>(top)) {
      boxes << box->text();
      if (answers.empty()) {
        box->reject();
        return;
      }
      const QMessageBox::StandardButton answer = answers.front();
      answers.pop_front();
      box->button(answer)->click();
      return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(top);
    auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!name) return;
    if (steps.empty()) {
      dialog->reject();
      return;
    }
    nameBoxes << name->text();
    dialogDirectories << dialog->directory().path();
    titles << dialog->windowTitle();
    const auto step = steps.front();
    steps.pop_front();
    step(*dialog, *name);
  }

  QObject context_;
};

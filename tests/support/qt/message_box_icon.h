#pragma once
// For window tests: what an action's message box shows, looked at while it is open.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// Triggers the action, which opens a message box, and closes the box: true when it showed an icon.
inline bool messageBoxShowsIcon(QAction* action) {
  bool seen = false;
  QTimer::singleShot(50, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
        seen = !box->iconPixmap().isNull();
        box->accept();
      }
  });
  action->trigger();
  return seen;
}

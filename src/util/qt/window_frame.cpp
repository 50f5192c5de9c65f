#include "util/qt/window_frame.h"

#include <QRect>
#include <QWidget>
#include <QWindow>

void placeFrameAt(QWidget* window, QPoint corner) {
  window->move(corner);
  if (QWindow* handle = window->windowHandle(); handle && !window->testAttribute(Qt::WA_Mapped))
    handle->setFramePosition(corner);
}

QSize frameSizeOf(const QWidget* window) {
  const QSize frame = window->frameGeometry().size();
  if (frame != window->size()) return frame;
  const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (!owner) return frame;
  // The owner's frame gives the title bar and the sides. Its bottom edge may carry a resize grip,
  // which a dialog of a fixed size does not get: that edge is taken as wide as a side.
  const QRect outer = owner->frameGeometry(), inner = owner->geometry();
  const int side = inner.left() - outer.left();
  return frame + QSize(outer.width() - inner.width(), inner.top() - outer.top() + side);
}

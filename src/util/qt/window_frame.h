#pragma once
// Places windows by their outer corner (frame included), as the main window's bounds and the dialogs'
// places are counted, whether or not the window manager has framed the window yet.
#include <QPoint>
#include <QSize>

class QWidget;

// Puts the window's frame corner at the point, also from its show event. Until the window manager has
// framed a window once, a plain move of the made window places its inner area: the first show would
// put the frame above and left of the point, by its top and left edges, and the later shows would not.
void placeFrameAt(QWidget* window, QPoint corner);

// A fixed-size window's size with its frame. Before the window manager has framed it, the frame is
// taken to be like that of its parent's window, framed by the same window manager.
QSize frameSizeOf(const QWidget* window);

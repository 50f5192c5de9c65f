/*
 * Gives fixed pixel boxes for the launcher's twelve buttons in either orientation; the content
 * size is the furthest right and bottom edge over all boxes.
 */
#include "launcher/launcher_layout.h"

#include <algorithm>

namespace launcher {

int ButtonLayout::contentWidth() const {
  int w = 0;
  for (const ButtonBox& b : buttons) w = std::max(w, b.left + b.width);
  return w;
}

int ButtonLayout::contentHeight() const {
  int h = 0;
  for (const ButtonBox& b : buttons) h = std::max(h, b.top + b.height);
  return h;
}

ButtonLayout buttonLayout(bool vertical) {
  ButtonLayout l;
  if (!vertical) {
    l.windowWidth = 463;
    l.windowHeight = 204;
    // Row by row: button i=7 sits in column 2, row 1, at (150, 75).
    for (int i = 0; i < 10; ++i) l.buttons[i] = {75 * (i % 5), 75 * (i / 5), 75, 75};
    // The two OSP sets stand a little apart from the rest.
    l.buttons[10] = {380, 0, 75, 75};
    l.buttons[11] = {380, 75, 75, 75};
  } else {
    l.windowWidth = 258;
    l.windowHeight = 359;
    // Column by column: button i=7 sits in column 1, row 2, at (125, 100).
    for (int i = 0; i < 10; ++i) l.buttons[i] = {125 * (i / 5), 50 * (i % 5), 125, 50};
    l.buttons[10] = {0, 255, 125, 50};
    l.buttons[11] = {125, 255, 125, 50};
  }
  return l;
}

}  // namespace launcher

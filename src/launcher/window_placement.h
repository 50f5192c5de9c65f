#pragma once
// Where the launcher's window goes when it starts: where the last close left it, as long as its
// title bar can be reached there.
#include <vector>

namespace launcher {

struct ScreenBox {
  int left = 0, top = 0, width = 0, height = 0;
};

struct FrameBox {
  int left = 0, top = 0;          // the window's outer top-left corner
  int width = 0, height = 0;      // its outer size
  int titleHeight = 0;            // the title bar at its top
};

// True when the title bar lies within some screen, with enough of its length to take hold of.
bool titleBarOnScreen(const FrameBox& frame, const std::vector<ScreenBox>& screens);

// The outer top-left corner for the window: the stored one when its title bar is on a screen there;
// otherwise the nearest place on the first screen (the primary one) where the window fits. With no
// screen known the stored corner stands.
FrameBox placeOnScreens(FrameBox frame, const std::vector<ScreenBox>& screens);

}  // namespace launcher

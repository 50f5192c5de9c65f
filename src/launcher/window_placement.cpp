#include "launcher/window_placement.h"

#include <algorithm>

namespace launcher {

namespace {
// The part of the title bar that must show to be taken with the mouse.
constexpr int kGrip = 48;
}  // namespace

bool titleBarOnScreen(const FrameBox& frame, const std::vector<ScreenBox>& screens) {
  const int need = std::min(frame.width, kGrip);
  for (const ScreenBox& s : screens) {
    const bool rows = frame.top >= s.top && frame.top + frame.titleHeight <= s.top + s.height;
    const int overlap = std::min(frame.left + frame.width, s.left + s.width) - std::max(frame.left, s.left);
    if (rows && overlap >= need) return true;
  }
  return false;
}

FrameBox placeOnScreens(FrameBox frame, const std::vector<ScreenBox>& screens) {
  if (screens.empty() || titleBarOnScreen(frame, screens)) return frame;
  const ScreenBox& s = screens.front();
  // A window larger than the screen keeps its top-left corner on it.
  frame.left = std::max(std::min(frame.left, s.left + s.width - frame.width), s.left);
  frame.top = std::max(std::min(frame.top, s.top + s.height - frame.height), s.top);
  return frame;
}

}  // namespace launcher

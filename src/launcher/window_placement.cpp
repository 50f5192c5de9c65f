#include "launcher/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace launcher {

namespace {
// The part of the title bar that must show to be taken with the mouse.
constexpr int kGrip = 48;
}  // namespace

bool titleBarOnScreen(const FrameBox& frame, const std::vector<ScreenBox>& screens) {
  // Wide arithmetic: the stored corner comes from an editable file and may be any int.
  const int64_t left = frame.left, top = frame.top;
  const int64_t need = std::min(frame.width, kGrip);
  for (const ScreenBox& s : screens) {
    const bool rows = top >= s.top && top + frame.titleHeight <= int64_t{s.top} + s.height;
    const int64_t overlap = std::min(left + frame.width, int64_t{s.left} + s.width) - std::max<int64_t>(left, s.left);
    if (rows && overlap >= need) return true;
  }
  return false;
}

FrameBox placeOnScreens(FrameBox frame, const std::vector<ScreenBox>& screens) {
  if (screens.empty() || titleBarOnScreen(frame, screens)) return frame;
  const ScreenBox& s = screens.front();
  // A window larger than the screen keeps its top-left corner on it.
  auto onScreen = [](int corner, int start, int length, int size) {
    return static_cast<int>(std::max<int64_t>(std::min<int64_t>(corner, int64_t{start} + length - size), start));
  };
  frame.left = onScreen(frame.left, s.left, s.width, frame.width);
  frame.top = onScreen(frame.top, s.top, s.height, frame.height);
  return frame;
}

}  // namespace launcher

#include "util/window_bounds.h"

#include <algorithm>
#include <cstdint>

TWindowBounds SavedMainBounds;

namespace {
// Without any screen to measure, a size no real screen exceeds.
constexpr int kLargestScreen = 16384;

int64_t overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}
}  // namespace

TWindowBounds fitWindowToScreens(const TWindowBounds& stored, int minWidth, int minHeight,
                                 const std::vector<ScreenArea>& screens) {
  TWindowBounds b = stored;
  const int64_t left = b.Left, top = b.Top;
  auto area = [&](const ScreenArea& s, int w, int h) {
    return overlap(left, left + w, s.Left, static_cast<int64_t>(s.Left) + s.Width) *
           overlap(top, top + h, s.Top, static_cast<int64_t>(s.Top) + s.Height);
  };
  auto fit = [](int value, int least, int most) { return std::max(least, std::min(value, std::max(least, most))); };

  if (screens.empty()) {
    b.Width = fit(b.Width, minWidth, kLargestScreen);
    b.Height = fit(b.Height, minHeight, kLargestScreen);
    return b;
  }
  // The screen that shows most of the window as stored, sizes taken as far as a screen can hold them.
  const ScreenArea* best = nullptr;
  int64_t bestArea = 0;
  for (const ScreenArea& s : screens) {
    int64_t a = area(s, fit(b.Width, minWidth, s.Width), fit(b.Height, minHeight, s.Height));
    if (a > bestArea) {
      bestArea = a;
      best = &s;
    }
  }
  const ScreenArea& on = best ? *best : screens.front();
  b.Width = fit(b.Width, minWidth, on.Width);
  b.Height = fit(b.Height, minHeight, on.Height);
  if (!best) {
    b.Left = on.Left;
    b.Top = on.Top;
  }
  return b;
}

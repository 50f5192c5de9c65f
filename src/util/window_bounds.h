#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

// A copy of the main window's bounds, taken just before a dialog is shown or the setting set is
// switched; dialogs place themselves from it. All 0 before the first copy.
struct TWindowBounds {
  int Top = 0;
  int Left = 0;
  int Height = 0;
  int Width = 0;
};

extern TWindowBounds SavedMainBounds;

// Where a dialog of the given size goes: centred on the saved bounds (each half truncated on its
// own), falling back to the saved left or top edge where the centred position would be negative.
struct DialogPlace {
  int left = 0;
  int top = 0;
};
// The int nearest to a wide value: places worked out from stored bounds, which come from editable
// files, stay ints without overflowing.
inline int nearestInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
inline int offsetBy(int value, int by) { return nearestInt(int64_t{value} + by); }

inline DialogPlace centreOnSavedBounds(int width, int height) {
  const TWindowBounds& b = SavedMainBounds;
  DialogPlace p{nearestInt(int64_t{b.Left} + b.Width / 2 - width / 2), nearestInt(int64_t{b.Top} + b.Height / 2 - height / 2)};
  if (p.top < 0) p.top = b.Top;
  if (p.left < 0) p.left = b.Left;
  return p;
}

// A screen's available area (without panels), in pixels.
struct ScreenArea {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The bounds a stored window takes on the screens (the primary screen first): its size at least the
// minimum and at most the screen it lies on most; a window that lies on no screen goes to the
// primary screen's top-left corner. Stored bounds come from editable files, so any int is taken.
TWindowBounds fitWindowToScreens(const TWindowBounds& stored, int minWidth, int minHeight,
                                 const std::vector<ScreenArea>& screens);

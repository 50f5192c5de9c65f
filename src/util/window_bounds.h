#pragma once
// A copy of the main window's bounds, taken just before a dialog is shown or the setting set is
// switched; dialogs place themselves from it. All 0 before the first copy.
struct TWindowBounds {
  int Top = 0;
  int Left = 0;
  int Height = 0;
  int Width = 0;
};

extern TWindowBounds SavedMainBounds;

// Where a dialog of the given size goes: centred on the saved bounds, falling back to the saved left
// or top edge where the centred position would be negative.
inline void centreOnSavedBounds(int width, int height, int& left, int& top) {
  left = SavedMainBounds.Left + (SavedMainBounds.Width - width) / 2;
  top = SavedMainBounds.Top + (SavedMainBounds.Height - height) / 2;
  if (left < 0) left = SavedMainBounds.Left;
  if (top < 0) top = SavedMainBounds.Top;
}

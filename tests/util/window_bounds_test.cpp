/*
 * Tests fitWindowToScreens, which turns stored main-window bounds into bounds that respect the
 * minimum size and fit the given screens. It also tests the dialog placement helpers
 * centreOnSavedBounds and offsetBy, whose arithmetic has to stay within int even for extreme saved
 * values.
 */
#include "util/window_bounds.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
// The minimum width and height passed to every fit; they win even over a screen smaller than them.
constexpr int kMinW = 626, kMinH = 400;
// The primary screen, and a second one to its right.
const std::vector<ScreenArea> kTwoScreens = {{0, 0, 1280, 994}, {1280, 0, 1920, 1080}};

// One table row: its label, the bounds as stored and the bounds expected after fitting.
struct Case {
  const char* what;
  TWindowBounds stored;   // Top, Left, Height, Width
  TWindowBounds fitted;
};
}  // namespace

// A size below the minimum, or a negative one, rises to the minimum, and a size above the screen
// that holds the window is cut to that screen. A window lying wholly off every screen goes to 0,0
// and keeps its size; one only partly off keeps its place.
TEST(WindowBounds, StoredBoundsAreClampedToTheScreens) {
  const Case cases[] = {
      {"as stored", {10, 10, 470, 700}, {10, 10, 470, 700}},
      {"too small", {10, 10, 0, 0}, {10, 10, kMinH, kMinW}},
      {"negative size", {10, 10, -5, -30000}, {10, 10, kMinH, kMinW}},
      {"wider and taller than the screen", {10, 10, 30000, 30000}, {10, 10, 994, 1280}},
      {"huge", {0, 0, 999999999, 999999999}, {0, 0, 994, 1280}},
      {"largest ints", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {0, 0, 994, 1280}},
      {"on the second screen", {100, 1500, 3000, 3000}, {100, 1500, 1080, 1920}},
      {"far right of every screen", {10, 50000, 470, 700}, {0, 0, 470, 700}},
      {"above every screen", {-2000, 10, 470, 700}, {0, 0, 470, 700}},
      {"lowest ints", {INT_MIN, INT_MIN, 470, 700}, {0, 0, 470, 700}},
      {"partly off the left edge stays", {10, -100, 470, 700}, {10, -100, 470, 700}},
  };
  for (const Case& c : cases) {
    TWindowBounds b = fitWindowToScreens(c.stored, kMinW, kMinH, kTwoScreens);
    EXPECT_EQ(b.Top, c.fitted.Top) << c.what;
    EXPECT_EQ(b.Left, c.fitted.Left) << c.what;
    EXPECT_EQ(b.Height, c.fitted.Height) << c.what;
    EXPECT_EQ(b.Width, c.fitted.Width) << c.what;
  }
}

// With a single 600x300 screen the 626x400 minimum still applies; with no screens at all, each
// side is capped at 16384.
TEST(WindowBounds, TheMinimumWinsOverASmallScreenAndNoScreenStillBoundsTheSize) {
  TWindowBounds b = fitWindowToScreens({0, 0, 5000, 5000}, kMinW, kMinH, {{0, 0, 600, 300}});
  EXPECT_EQ(b.Width, kMinW);
  EXPECT_EQ(b.Height, kMinH);
  b = fitWindowToScreens({0, 0, 999999999, 999999999}, kMinW, kMinH, {});
  EXPECT_LE(b.Width, 16384);
  EXPECT_LE(b.Height, 16384);
}

// Dialogs centre on the main window's bounds whatever ints they hold.
TEST(WindowBounds, ADialogsPlaceIsAnIntForAnySavedBounds) {
  const TWindowBounds saved = SavedMainBounds;
  struct Placed { TWindowBounds saved; int left, top; };
  // First row: the bounds are Top 10, Left 20, Height 470, Width 550, so left = 20 + 550/2 - 300/2
  // = 145 and top = 10 + 470/2 - 200/2 = 145. The extreme rows have to give INT_MAX and INT_MIN.
  const Placed cases[] = {
      {{10, 20, 470, 550}, 20 + 275 - 150, 10 + 235 - 100},
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX, INT_MAX},
      {{INT_MIN, INT_MIN, INT_MIN, INT_MIN}, INT_MIN, INT_MIN},
  };
  for (const Placed& c : cases) {
    SavedMainBounds = c.saved;
    const DialogPlace p = centreOnSavedBounds(300, 200);
    EXPECT_EQ(p.left, c.left) << c.saved.Left;
    EXPECT_EQ(p.top, c.top) << c.saved.Top;
  }
  SavedMainBounds = saved;
  // offsetBy stops at the int limits: INT_MAX + 20 stays INT_MAX, INT_MIN - 20 stays INT_MIN.
  EXPECT_EQ(offsetBy(INT_MAX, 20), INT_MAX);
  EXPECT_EQ(offsetBy(INT_MIN, -20), INT_MIN);
  EXPECT_EQ(offsetBy(10, 20), 30);
}

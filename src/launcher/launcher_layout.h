#pragma once
// The launcher's two button layouts: two rows (horizontal) or two columns (vertical).
#include <array>

namespace launcher {

struct ButtonBox {
  int left = 0, top = 0, width = 0, height = 0;
};

struct ButtonLayout {
  int windowWidth = 0;    // the window's outer size in the layout's design
  int windowHeight = 0;
  std::array<ButtonBox, 12> buttons{};   // index 0 is the button of set 1

  // The area the buttons cover, from the window's client origin.
  int contentWidth() const;
  int contentHeight() const;
};

ButtonLayout buttonLayout(bool vertical);

}  // namespace launcher

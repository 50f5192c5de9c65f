/*
 * Tests that storedFontName maps certain shown font names, compared without case, to other names
 * kept in settings, and leaves every other name unchanged, including a longer name that only
 * begins with a mapped one.
 */
#include "util/font_names.h"

#include <gtest/gtest.h>

TEST(FontNames, AStandInIsStoredByItsWindowsName) {
  const struct {
    const char* shown;
    const char* stored;
  } cases[] = {
      {"Noto Sans Mono CJK JP", "ＭＳ ゴシック"},
      {"noto sans mono cjk jp", "ＭＳ ゴシック"},
      {"Noto Sans CJK JP", "ＭＳ Ｐゴシック"},
      {"Noto Serif CJK JP", "ＭＳ 明朝"},
      // Fonts that stand in for none are stored as they are.
      {"ＭＳ ゴシック", "ＭＳ ゴシック"},
      {"DejaVu Sans Mono", "DejaVu Sans Mono"},
      {"Noto Sans Mono CJK JP Test", "Noto Sans Mono CJK JP Test"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fonts::storedFontName(c.shown), c.stored) << c.shown;
}

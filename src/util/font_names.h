#pragma once
// The Windows font names that settings files and the window's design use, and the installed fonts
// that stand in for them on the screen here. Files keep the Windows names; only the screen takes the
// stand-in.
#include <string>

namespace fonts {

struct StandIn {
  const char* windowsName;
  const char* family;
};

// "ＭＳ ゴシック"/"MS Gothic" (fixed pitch) → Noto Sans Mono CJK JP, so that Latin and Japanese come
// from one fixed-pitch font; "ＭＳ Ｐゴシック"/"MS PGothic" → Noto Sans CJK JP; "ＭＳ 明朝"/"MS Mincho"
// → Noto Serif CJK JP. The first name of a family is the one a file receives.
inline constexpr StandIn kStandIns[] = {
    {"ＭＳ ゴシック", "Noto Sans Mono CJK JP"}, {"MS Gothic", "Noto Sans Mono CJK JP"},
    {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},    {"MS PGothic", "Noto Sans CJK JP"},
    {"ＭＳ 明朝", "Noto Serif CJK JP"},         {"MS Mincho", "Noto Serif CJK JP"},
};

// The name to store for a font shown on the screen: the Windows name that the family stands in for,
// or the family itself when it stands in for none.
std::string storedFontName(const std::string& family);

}  // namespace fonts

#pragma once
#include <QFont>
#include <QString>

// The Windows font names that the settings and the window's design use, and the fonts that stand in
// for them here: "ＭＳ ゴシック" (fixed pitch) becomes Noto Sans Mono CJK JP, so that Latin and
// Japanese come from one fixed-pitch font; "ＭＳ Ｐゴシック" Noto Sans CJK JP; "ＭＳ 明朝" Noto Serif
// CJK JP. Any other name is a font of this system and stays as it is.
QString fontFamilyFor(const QString& name);

// Enters the table into Qt's font substitutions, once, so that every widget that names a Windows
// font gets its stand-in. The editor control builds its fonts from a bare family name and takes
// no substitution: give it fontFamilyFor() of the name.
void installFontSubstitutions();

enum class UiFont { PGothic, Gothic };
QFont uiFont(UiFont which, int pixelSize);

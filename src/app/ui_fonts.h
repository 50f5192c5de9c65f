#pragma once
#include <QFont>
#include <QString>

// The font shown for a name of the settings or the window's design: the stand-in of a Windows name
// (util/font_names.h); any other name is a font of this system and stays as it is.
QString fontFamilyFor(const QString& name);

// Enters the table into Qt's font substitutions, once, so that every widget that names a Windows
// font gets its stand-in. The editor control builds its fonts from a bare family name and takes
// no substitution: give it fontFamilyFor() of the name.
void installFontSubstitutions();

enum class UiFont { PGothic, Gothic };
QFont uiFont(UiFont which, int pixelSize);

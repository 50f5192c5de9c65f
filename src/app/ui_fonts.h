#pragma once
#include <QFont>

// The window's Japanese fonts, with Noto Sans CJK JP standing in where they are missing.
enum class UiFont { PGothic, Gothic };
QFont uiFont(UiFont which, int pixelSize);

#include "app/ui_fonts.h"

#include <QStringList>

QFont uiFont(UiFont which, int pixelSize) {
  QFont f;
  if (which == UiFont::PGothic)
    f.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), "MS PGothic", "Noto Sans CJK JP", "Noto Sans JP"});
  else
    f.setFamilies({QString::fromUtf8("ＭＳ ゴシック"), "MS Gothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"});
  if (which == UiFont::Gothic) f.setStyleHint(QFont::Monospace);
  f.setPixelSize(pixelSize);
  return f;
}

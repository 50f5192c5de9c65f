#include "app/ui_fonts.h"

#include <QStringList>

namespace {
struct Substitute {
  const char* windowsName;
  const char* family;
};
constexpr Substitute kSubstitutes[] = {
    {"ＭＳ ゴシック", "Noto Sans Mono CJK JP"}, {"MS Gothic", "Noto Sans Mono CJK JP"},
    {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},    {"MS PGothic", "Noto Sans CJK JP"},
    {"ＭＳ 明朝", "Noto Serif CJK JP"},         {"MS Mincho", "Noto Serif CJK JP"},
};
}  // namespace

QString fontFamilyFor(const QString& name) {
  const QString trimmed = name.trimmed();
  for (const Substitute& s : kSubstitutes)
    if (trimmed.compare(QString::fromUtf8(s.windowsName), Qt::CaseInsensitive) == 0) return QString::fromUtf8(s.family);
  return name;
}

void installFontSubstitutions() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const Substitute& s : kSubstitutes)
    QFont::insertSubstitution(QString::fromUtf8(s.windowsName), QString::fromUtf8(s.family));
}

QFont uiFont(UiFont which, int pixelSize) {
  installFontSubstitutions();
  QFont f(fontFamilyFor(QString::fromUtf8(which == UiFont::PGothic ? "ＭＳ Ｐゴシック" : "ＭＳ ゴシック")));
  if (which == UiFont::Gothic) f.setStyleHint(QFont::Monospace);
  f.setPixelSize(pixelSize);
  return f;
}

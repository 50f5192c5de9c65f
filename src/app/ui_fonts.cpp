#include "app/ui_fonts.h"

#include <QStringList>

#include "util/font_names.h"

QString fontFamilyFor(const QString& name) {
  const QString trimmed = name.trimmed();
  for (const fonts::StandIn& s : fonts::kStandIns)
    if (trimmed.compare(QString::fromUtf8(s.windowsName), Qt::CaseInsensitive) == 0) return QString::fromUtf8(s.family);
  // Without a match the name comes back untrimmed, as given.
  return name;
}

void installFontSubstitutions() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const fonts::StandIn& s : fonts::kStandIns)
    QFont::insertSubstitution(QString::fromUtf8(s.windowsName), QString::fromUtf8(s.family));
}

QFont uiFont(UiFont which, int pixelSize) {
  // Any first uiFont call installs the substitutions.
  installFontSubstitutions();
  QFont f(fontFamilyFor(QString::fromUtf8(which == UiFont::PGothic ? "ＭＳ Ｐゴシック" : "ＭＳ ゴシック")));
  if (which == UiFont::Gothic) f.setStyleHint(QFont::Monospace);
  f.setPixelSize(pixelSize);
  return f;
}

/*
 * Draws a push button's caption itself. The style draws the bevel with the text cleared, and
 * shownLines then wraps the caption, with its mnemonic ampersands resolved, inside the content
 * rectangle less a small margin. paintEvent centres those lines as a block vertically and each one
 * horizontally. The number of lines is the area's height divided by the font's line spacing, never
 * less than one, and the last of them takes all the remaining text, elided at the right.
 */
#include "launcher/qt/name_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// The caption as it reads: "&&" is one "&", a single "&" marks a mnemonic and is not shown.
QString shownText(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Example: "A&&B" gives "A&B" and "&File" gives "File"; a lone "&" at the end is kept, since
    // nothing follows it.
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
    out += caption[i];
  }
  return out;
}

QString trimmedRight(QString s) {
  while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
  return s;
}

}  // namespace

QRect NameButton::textArea() const {
  QStyleOptionButton opt;
  initStyleOption(&opt);
  const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
  // A little air inside the bevel.
  return contents.adjusted(2, 1, -2, -1);
}

QStringList NameButton::shownLines() const {
  const QString text = shownText(this->text());
  const QRect area = textArea();
  if (text.isEmpty() || area.width() <= 0) return {};
  const QFontMetrics fm(font());
  // Example: an area 40 pixels high with 15-pixel line spacing allows 2 lines; an area lower than
  // one line still gets 1.
  const int maxLines = std::max(1, area.height() / fm.lineSpacing());
  QTextLayout layout(text, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(area.width());
    if (lines.size() == maxLines - 1) {
      // The last line that fits takes the rest of the name.
      const QString rest = trimmedRight(text.mid(line.textStart()));
      lines << fm.elidedText(rest, Qt::ElideRight, area.width());
      break;
    }
    lines << trimmedRight(text.mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return lines;
}

void NameButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  opt.text.clear();
  p.drawControl(QStyle::CE_PushButton, opt);
  const QStringList lines = shownLines();
  const QRect area = textArea();
  const int lineHeight = QFontMetrics(font()).lineSpacing();
  int y = area.top() + (area.height() - lineHeight * static_cast<int>(lines.size())) / 2;
  for (const QString& line : lines) {
    style()->drawItemText(&p, QRect(area.left(), y, area.width(), lineHeight), Qt::AlignCenter, palette(),
                          isEnabled(), line, QPalette::ButtonText);
    y += lineHeight;
  }
}

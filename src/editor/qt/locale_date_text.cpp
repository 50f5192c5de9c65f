#include "editor/qt/locale_date_text.h"

#include <QLocale>

#include "editor/date_stamp.h"

QString localeDateText(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

QString localeTimeText(const QTime& time) {
  const QLocale locale = QLocale::system();
  const std::string format = timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat).toStdString());
  return locale.toString(time, QString::fromStdString(format));
}

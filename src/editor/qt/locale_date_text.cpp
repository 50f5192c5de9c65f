#include "editor/qt/locale_date_text.h"

#include <QLocale>

#include "editor/date_stamp.h"

// The locale gives the order and the plain separators; the C locale writes the fields, so that the
// digits and the morning/afternoon marks are ASCII whatever the language.
QString localeDateText(const QDate& date) {
  const std::string format = plainStampFormat(QLocale::system().dateFormat(QLocale::ShortFormat).toStdString(), '/');
  return QLocale::c().toString(date, QString::fromStdString(format));
}

QString localeTimeText(const QTime& time) {
  const std::string format = plainStampFormat(QLocale::system().timeFormat(QLocale::LongFormat).toStdString(), ':');
  return QLocale::c().toString(time, QString::fromStdString(format));
}

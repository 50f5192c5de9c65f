#pragma once
// The date and the time as the system's locale writes them: its short date, and its long time
// without the time-zone field (a zone name has no place in an NC comment or on a printed page).
#include <QDate>
#include <QString>
#include <QTime>

QString localeDateText(const QDate& date);
QString localeTimeText(const QTime& time);

#pragma once
// The date and the time as the system's locale writes them, its short date and its long time, in
// characters that the tape codes carry (they go into NC comments): without the time-zone field,
// ASCII digits, and plain separators in place of words such as 時, 分, 秒.
#include <QDate>
#include <QString>
#include <QTime>

QString localeDateText(const QDate& date);
QString localeTimeText(const QTime& time);

#pragma once
// The date and time that the editor inserts as an NC comment.
#include <string>
#include <string_view>

// A time format of the system's locale (Qt's pattern letters) without its time-zone field: a zone
// name has no place in an NC comment.
std::string timeFormatWithoutZone(std::string_view format);

// A date or time format of the system's locale (Qt's pattern letters) reduced to what the tape
// codes carry: no zone field, and a literal that is not plain ASCII (the Japanese 時, 分, 秒) becomes
// separator between two fields and is dropped before the first field and after the last. The
// locale's order and its plain separators stay.
std::string plainStampFormat(std::string_view format, char separator);

// "( date )" or "( date time )".
std::string dateComment(std::string_view date, std::string_view time = {});

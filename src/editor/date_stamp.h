#pragma once
// The date and time that the editor inserts as an NC comment.
#include <string>
#include <string_view>

// A time format of the system's locale (Qt's pattern letters) without its time-zone field: a zone
// name has no place in an NC comment.
std::string timeFormatWithoutZone(std::string_view format);

// "( date )" or "( date time )".
std::string dateComment(std::string_view date, std::string_view time = {});

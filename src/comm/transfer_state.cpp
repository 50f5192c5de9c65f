/*
 * Formats a log timestamp with an unpadded hour and builds a log line by converting only the text
 * part to code page 932.
 */
#include "comm/transfer_state.h"

#include <cstdio>

#include "util/cp932.h"

std::string DateTimeText(const LocalDateTime& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::string LogLine(const LocalDateTime& t, std::string_view text) {
  return DateTimeText(t) + cp932::toCp932(text);
}

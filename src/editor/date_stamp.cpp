#include "editor/date_stamp.h"

std::string timeFormatWithoutZone(std::string_view format) {
  std::string out;
  bool quoted = false;
  for (char c : format) {
    if (c == '\'') quoted = !quoted;   // '' inside or outside a quote toggles twice: a literal quote
    if (!quoted && c == 't') continue;
    out += c;
  }
  // The blanks that stood beside the zone.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  std::size_t lead = out.find_first_not_of(' ');
  return lead == std::string::npos ? std::string() : out.substr(lead);
}

std::string dateComment(std::string_view date, std::string_view time) {
  std::string s = "( ";
  s += date;
  if (!time.empty()) {
    s += ' ';
    s += time;
  }
  s += " )";
  return s;
}

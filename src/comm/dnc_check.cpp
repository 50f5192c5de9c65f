/*
 * Finds the call word of a line and cuts out its call text; DncCallList keeps each distinct call
 * text once, together with the line that first held it.
 */
#include "comm/dnc_check.h"

#include "editor/program_index.h"
#include "util/utility.h"

std::optional<std::string> DncCallText(std::string_view line) {
  std::string_view word;
  // The words are tried in this order, so a line holding both M98 and G65 is taken as M98
  // whichever comes first.
  for (std::string_view w : {"M98", "M198", "G65"})
    if (line.find(w) != std::string_view::npos) {
      word = w;
      break;
    }
  if (word.empty()) return std::nullopt;
  std::string s = Utility.ReplaceAll(std::string(line), " ", "");
  // Blanks inside the word ("M 98") leave the line without it once they are gone.
  const std::size_t at = s.find(word);
  if (at == std::string::npos) return std::string();
  s.erase(0, at);
  const std::size_t p = s.find('P');
  if (p == std::string::npos) return std::string();
  std::size_t end = p + 1;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  s.erase(end);
  return s;
}

std::string DncCallItem::itemText() const { return programItemText(line, ':', callText); }

void DncCallList::addLine(int line, std::string_view text) {
  std::optional<std::string> call = DncCallText(text);
  // seen_ refuses a text that is already listed, so only the first line of each call is kept.
  if (!call || !seen_.insert(*call).second) return;
  items_.push_back(DncCallItem{line, std::move(*call)});
}

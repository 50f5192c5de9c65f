#pragma once
// The first pass of the DNC dialog's data check: the distinct calls of the text (M98, M198, G65),
// each listed once with the first line that holds it.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The call text of a line (code page 932): the line without blanks, from its call word ("M98",
// else "M198", else "G65") on, cut behind the digits that follow its first "P" (empty without a
// "P"). Nothing when the line holds no call word.
std::optional<std::string> DncCallText(std::string_view line);

struct DncCallItem {
  int line = 0;          // 1-based line of the first call with this text
  std::string callText;  // code page 932
  // The list's item: the line in five digits, ":" and the call text ("00012:M98P1000").
  std::string itemText() const;
};

class DncCallList {
 public:
  // Lists the line's call unless exactly the same call text is listed already.
  void addLine(int line, std::string_view text);
  const std::vector<DncCallItem>& items() const { return items_; }

 private:
  std::vector<DncCallItem> items_;
  std::unordered_set<std::string> seen_;
};

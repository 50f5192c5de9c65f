// The data check's list of calls: one item per distinct call text.
#include <gtest/gtest.h>

#include "comm/dnc_check.h"

// Per the cases, the call text joins the call word and its P number with blanks removed. It is
// found inside comments too, keeps a bare "P" for a macro variable, and is empty for a call with
// no P. A line with no call gives nullopt.
TEST(DncCheck, CallTextOfALine) {
  struct Case {
    const char* line;
    std::optional<std::string> text;
  } cases[] = {
      {"N10 M98 P1000 L2", "M98P1000"}, {"M198 P 200", "M198P200"}, {"G65 P9010 A1. B2.", "G65P9010"},
      {"(M98 P1000)", "M98P1000"},     {"M98 P#100", "M98P"},       {"M98", ""},
      {"G01 X1", std::nullopt},          {"M198 M98 P3", "M98P3"},
  };
  for (const Case& c : cases) EXPECT_EQ(DncCallText(c.line), c.text) << c.line;
}

TEST(DncCheck, EveryDistinctCallIsListedOnce) {
  DncCallList list;
  const char* lines[] = {"O1", "M98 P1000", "M98 P100", "G01", "M98 P1000 L2", "M98P1000", "M98 P10000",
                         "G65 P1"};
  int n = 0;
  // Numbers start at 1, so each item's five-digit prefix is the line of its first occurrence; the
  // later M98 P1000 lines add no item.
  for (const char* l : lines) list.addLine(++n, l);
  std::vector<std::string> items;
  for (const DncCallItem& i : list.items()) items.push_back(i.itemText());
  // M98P100 is listed although its text occurs inside M98P1000.
  EXPECT_EQ(items, (std::vector<std::string>{"00002:M98P1000", "00003:M98P100", "00007:M98P10000",
                                             "00008:G65P1"}));
}

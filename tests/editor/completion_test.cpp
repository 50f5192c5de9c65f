#include "editor/completion.h"

#include <gtest/gtest.h>

namespace {
TCompletionState words(std::vector<std::string> w) {
  TCompletionState s;
  s.Words = std::move(w);
  return s;
}
}  // namespace

TEST(Completion, CyclesThroughTheRunThenStartsOver) {
  TCompletionState s = words({"GOTO", "GOSUB", "IF"});
  CompletionStep a = startCompletion(s, "X GO");
  EXPECT_EQ(a.action, CompletionStep::Insert);
  EXPECT_EQ(a.rest, "TO");
  CompletionStep b = nextCompletion(s);
  EXPECT_EQ(b.action, CompletionStep::Insert);
  EXPECT_EQ(b.rest, "SUB");
  EXPECT_EQ(nextCompletion(s).action, CompletionStep::Remove);
  CompletionStep d = nextCompletion(s);
  EXPECT_EQ(d.action, CompletionStep::Insert);
  EXPECT_EQ(d.rest, "TO");
}

TEST(Completion, LongestCandidateThatBeginsAnEntryWins) {
  TCompletionState s = words({"GOTO", "GOSUB", "IF"});
  EXPECT_EQ(startCompletion(s, "XGO").rest, "TO");
  EXPECT_EQ(s.Word, "GO");
  TCompletionState lower = words({"GOTO"});
  EXPECT_EQ(startCompletion(lower, "go").rest, "TO");  // typed lower case matches upper-case entries
}

TEST(Completion, NoLetterBeforeTheCaretBeepsUntilTheRunEnds) {
  TCompletionState s = words({"GOTO", "G0"});
  EXPECT_EQ(startCompletion(s, "G0").action, CompletionStep::Beep);
  EXPECT_EQ(s.CurrentMatch, -2);
  EXPECT_EQ(nextCompletion(s).action, CompletionStep::Beep);
  EXPECT_EQ(startCompletion(s, "").action, CompletionStep::Beep);
}

TEST(Completion, OnlyTheConsecutiveRunTakesPartAndEmptyEntriesNeverMatch) {
  TCompletionState s = words({"", "GOTO", "IF", "GOSUB"});
  EXPECT_EQ(startCompletion(s, "GO").rest, "TO");
  EXPECT_EQ(nextCompletion(s).action, CompletionStep::Remove);  // GOSUB is not part of the run
}

TEST(Completion, WordListLines) {
  EXPECT_EQ(parseCompletionWords("A\r\nB\nC\rD"), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(parseCompletionWords("A\r\n\r\nB\r\n"), (std::vector<std::string>{"A", "", "B"}));
  EXPECT_EQ(parseCompletionWords(" X \x82\xA0"), (std::vector<std::string>{" X あ"}));
}

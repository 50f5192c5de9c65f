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

TEST(Completion, RunGoesOnOnlyWhileTheEditorIsAsItsLastStepLeftIt) {
  using T = CompletionTurn;
  const CompletionMark left{3, 5, 7};   // the rest at 3..5 selected, 7 edits so far
  struct Case {
    const char* what;
    bool active;
    CompletionMark now;
    T turn;
  } cases[] = {
      {"untouched: the next candidate", true, left, T::Next},
      {"a click moved the caret", true, {9, 9, 7}, T::Start},
      {"a click on the rest's start", true, {3, 3, 7}, T::Start},
      {"a selection made by hand", true, {0, 4, 7}, T::Refuse},
      {"the same selection over other text", true, {3, 5, 8}, T::Refuse},
      {"a paste replaced the rest", true, {8, 8, 9}, T::Start},
      {"ESC ended the run, the rest still selected", false, left, T::Start},
      {"a selection by hand after the run", false, {0, 4, 7}, T::Refuse},
      {"typing after the run", false, {6, 6, 8}, T::Start},
  };
  for (const Case& c : cases) {
    TCompletionState s;
    s.Active = c.active;
    s.Left = left;
    EXPECT_EQ(completionTurn(s, c.now), c.turn) << c.what;
  }
  // Before any step: nothing is the completion's; a removal's empty selection is.
  TCompletionState fresh;
  EXPECT_EQ(completionTurn(fresh, {0, 0, 0}), T::Start);
  EXPECT_EQ(completionTurn(fresh, {0, 2, 0}), T::Refuse);
  fresh.Active = true;
  fresh.Left = {4, 4, 2};
  EXPECT_EQ(completionTurn(fresh, {4, 4, 2}), T::Next);
}

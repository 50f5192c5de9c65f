/*
 * Tests word completion: turning a word-list file into entries, stepping through the entries that
 * complete the letters before the caret, and deciding whether the editor's state lets a run go on.
 * `startCompletion` takes the text before the caret and sets `Word` and `CurrentMatch` in the
 * shared `TCompletionState`. Each later `nextCompletion` reads that state, so it must follow a
 * start on the same object. `completionTurn` compares the editor's current mark with `Left`, the
 * mark stored after the last step.
 */
#include "editor/completion.h"

#include <gtest/gtest.h>

namespace {
// Builds a state with only `Words` set, so every test starts with no run under way.
TCompletionState words(std::vector<std::string> w) {
  TCompletionState s;
  s.Words = std::move(w);
  return s;
}
}  // namespace

TEST(Completion, CyclesThroughTheRunThenStartsOver) {
  TCompletionState s = words({"GOTO", "GOSUB", "IF"});
  // From "X GO" the typed word is "GO", since the blank ends it. `GOTO` is the first entry that
  // begins with it, so the step inserts the rest, "TO".
  CompletionStep a = startCompletion(s, "X GO");
  EXPECT_EQ(a.action, CompletionStep::Insert);
  EXPECT_EQ(a.rest, "TO");
  CompletionStep b = nextCompletion(s);
  EXPECT_EQ(b.action, CompletionStep::Insert);
  EXPECT_EQ(b.rest, "SUB");
  // `GOSUB` was the last entry of the run, so this step removes the inserted rest and leaves the
  // typed word alone. The following call starts over at `GOTO`.
  EXPECT_EQ(nextCompletion(s).action, CompletionStep::Remove);
  CompletionStep d = nextCompletion(s);
  EXPECT_EQ(d.action, CompletionStep::Insert);
  EXPECT_EQ(d.rest, "TO");
}

TEST(Completion, LongestCandidateThatBeginsAnEntryWins) {
  TCompletionState s = words({"GOTO", "GOSUB", "IF"});
  // No entry begins with "XGO", but "GO" begins `GOTO`, so the shorter tail is taken and kept in
  // `Word`.
  EXPECT_EQ(startCompletion(s, "XGO").rest, "TO");
  EXPECT_EQ(s.Word, "GO");
  TCompletionState lower = words({"GOTO"});
  EXPECT_EQ(startCompletion(lower, "go").rest, "TO");  // typed lower case matches upper-case entries
}

TEST(Completion, NoLetterBeforeTheCaretBeepsUntilTheRunEnds) {
  TCompletionState s = words({"GOTO", "G0"});
  // The character before the caret is the digit '0', so there is no word to complete. The state
  // keeps -2 in `CurrentMatch`, and the following steps keep beeping.
  EXPECT_EQ(startCompletion(s, "G0").action, CompletionStep::Beep);
  EXPECT_EQ(s.CurrentMatch, -2);
  EXPECT_EQ(nextCompletion(s).action, CompletionStep::Beep);
  EXPECT_EQ(startCompletion(s, "").action, CompletionStep::Beep);
}

TEST(Completion, OnlyTheConsecutiveRunTakesPartAndEmptyEntriesNeverMatch) {
  TCompletionState s = words({"", "GOTO", "IF", "GOSUB"});
  // The empty first entry is passed over. `IF` ends the run after `GOTO`, so `GOSUB` never takes
  // part.
  EXPECT_EQ(startCompletion(s, "GO").rest, "TO");
  EXPECT_EQ(nextCompletion(s).action, CompletionStep::Remove);  // GOSUB is not part of the run
}

TEST(Completion, WordListLines) {
  // CR LF, a lone LF and a lone CR each end one entry.
  EXPECT_EQ(parseCompletionWords("A\r\nB\nC\rD"), (std::vector<std::string>{"A", "B", "C", "D"}));
  // A blank line between entries stays as an empty entry, but a final line break adds none.
  EXPECT_EQ(parseCompletionWords("A\r\n\r\nB\r\n"), (std::vector<std::string>{"A", "", "B"}));
  // Blanks around the text are kept, and unmarked high bytes come out as the character the
  // expected value shows.
  EXPECT_EQ(parseCompletionWords(" X \x82\xA0"), (std::vector<std::string>{" X あ"}));
}

// No entry holds a NUL byte or a byte-order mark, whatever an editor saved the list as.
TEST(Completion, WordListWithoutNulBytesOrMark) {
  using W = std::vector<std::string>;
  // ASCII text as UTF-16, low byte first or high byte first.
  auto utf16 = [](std::string_view ascii, bool bigEndian) {
    std::string out;
    // Big-endian puts the zero byte first in each two-byte unit, little-endian puts it last.
    for (char c : ascii) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
  };
  // The explicit length of 11 keeps the embedded NUL and everything after it, which a plain
  // C-string constructor would cut off.
  const std::string nulInWord("G00\r\nG2\0X\r\n", 11);
  struct Case {
    const char* what;
    std::string bytes;
    W words;
  } cases[] = {
      {"UTF-16LE without a mark", utf16("G00\r\nM03\r\n", false), W{"G00", "M03"}},
      {"UTF-16LE without a mark, a run of two", utf16("G00\r\nG01", false), W{"G00", "G01"}},
      {"a NUL inside a word", nulInWord, W{"G00", "G2X"}},
      {"UTF-8 mark", "\xEF\xBB\xBFG00\r\nM03\r\n", W{"G00", "M03"}},
      {"UTF-16LE mark", "\xFF\xFE" + utf16("G00\r\nM03", false), W{"G00", "M03"}},
      {"UTF-16BE mark", "\xFE\xFF" + utf16("G00\r\nM03", true), W{"G00", "M03"}},
      // A marked list is read in the encoding its mark names.
      {"UTF-8 mark, a Japanese entry", "\xEF\xBB\xBFG00(\xE3\x81\x82)", W{"G00(あ)"}},
      {"UTF-16LE mark, a Japanese entry", "\xFF\xFE" + utf16("G", false) + "\x42\x30", W{"Gあ"}},
      {"UTF-8 mark before CP932 bytes", "\xEF\xBB\xBFG\x82\xA0", W{"Gあ"}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCompletionWords(c.bytes), c.words) << c.what;
  // The first entry of a marked list completes like any other.
  TCompletionState s;
  // The byte-order mark is dropped, so "G" completes from the first entry, `G00`.
  s.Words = parseCompletionWords("\xEF\xBB\xBFG00\r\nG01\r\n");
  CompletionStep first = startCompletion(s, "G");
  EXPECT_EQ(first.action, CompletionStep::Insert);
  EXPECT_EQ(first.rest, "00");
}

TEST(Completion, RunGoesOnOnlyWhileTheEditorIsAsItsLastStepLeftIt) {
  using T = CompletionTurn;
  // The table below pins the rule down. If `now` equals `Left`, an active run gives `Next` and an
  // ended run gives `Start`. Otherwise a non-empty selection gives `Refuse` and an empty one gives
  // `Start`; a changed edit count alone is enough to differ.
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
  // Before any step, an empty selection may start a run.
  EXPECT_EQ(completionTurn(fresh, {0, 0, 0}), T::Start);
  // A selection of 0..2 was made by hand, so it is refused.
  EXPECT_EQ(completionTurn(fresh, {0, 2, 0}), T::Refuse);
  fresh.Active = true;
  fresh.Left = {4, 4, 2};
  EXPECT_EQ(completionTurn(fresh, {4, 4, 2}), T::Next);
}

#pragma once
// F1 word completion from the word list beside the program.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The editor as a completion step leaves it, or as F1 finds it: the selection and the number of
// inserts and deletes made in the text so far. Anything else that moves the caret or edits the text
// (a click, a selection, a paste, an undo, a drop) changes one of them.
struct CompletionMark {
  long SelStart = -1;
  long SelEnd = -1;
  std::uint64_t Edits = 0;
  bool operator==(const CompletionMark&) const = default;
};

struct TCompletionState {
  std::vector<std::string> Words;   // UTF-8, in file order
  std::string Word;                 // the upper-cased word the current run completes
  bool Active = false;
  int FirstMatch = 0;
  int CurrentMatch = 0;             // -2: no entry matched
  int EndMatch = 0;
  CompletionMark Left;              // what the last step left; matches nothing before the first
};

// The word list file's bytes: one entry per line (CR LF, LF or CR end a line), not trimmed, CP932
// text. NUL bytes are left out; a leading byte-order mark is dropped, and the list is then read as the
// UTF-16 or UTF-8 it names (UTF-8 that is not well formed is read as CP932).
std::vector<std::string> parseCompletionWords(std::string_view bytes);

struct CompletionStep {
  enum Action { Insert, Remove, Beep } action = Beep;
  std::string rest;                 // for Insert: the entry's rest behind the word
};

// The first F1: textBeforeCaret is the caret line's text left of the caret.
CompletionStep startCompletion(TCompletionState& s, std::string_view textBeforeCaret);
// A further F1 of the same run.
CompletionStep nextCompletion(TCompletionState& s);

// What F1 does with the editor as it finds it. A run goes on only while the editor is exactly as its
// last step left it; otherwise a new run starts, unless text that the completion did not select is
// selected: that selection is the user's, and F1 leaves it alone (Refuse: beep only).
enum class CompletionTurn { Next, Start, Refuse };
CompletionTurn completionTurn(const TCompletionState& s, const CompletionMark& now);
// Whether the editor is still exactly as the last completion step left it.
inline bool leftByCompletion(const TCompletionState& s, const CompletionMark& now) { return now == s.Left; }

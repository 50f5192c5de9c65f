#pragma once
// F1 word completion from the word list beside the program.
#include <string>
#include <string_view>
#include <vector>

struct TCompletionState {
  std::vector<std::string> Words;   // UTF-8, in file order
  std::string Word;                 // the upper-cased word the current run completes
  bool Active = false;
  int FirstMatch = 0;
  int CurrentMatch = 0;             // -2: no entry matched
  int EndMatch = 0;
};

// One entry per line (CR LF, LF or CR end a line), not trimmed; CP932 bytes in.
std::vector<std::string> parseCompletionWords(std::string_view cp932Bytes);

struct CompletionStep {
  enum Action { Insert, Remove, Beep } action = Beep;
  std::string rest;                 // for Insert: the entry's rest behind the word
};

// The first F1: textBeforeCaret is the caret line's text left of the caret.
CompletionStep startCompletion(TCompletionState& s, std::string_view textBeforeCaret);
// A further F1 of the same run.
CompletionStep nextCompletion(TCompletionState& s);

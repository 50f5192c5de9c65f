#include "editor/completion.h"

#include "util/cp932.h"

std::vector<std::string> parseCompletionWords(std::string_view bytes) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (i == bytes.size() && start == i) break;  // no entry after a final line end
    words.push_back(cp932::toUtf8(bytes.substr(start, i - start)));
    if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return words;
}

namespace {
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool beginsWith(const std::string& entry, const std::string& word) {
  return !entry.empty() && entry.size() >= word.size() && entry.compare(0, word.size(), word) == 0;
}
}  // namespace

CompletionStep startCompletion(TCompletionState& s, std::string_view before) {
  s.Active = true;
  size_t runStart = before.size();
  while (runStart > 0 && isLetter(before[runStart - 1])) --runStart;
  const int count = static_cast<int>(s.Words.size());
  // Longest candidate first: the whole letter run, down to the single letter before the caret.
  for (size_t from = runStart; from < before.size(); ++from) {
    std::string word(before.substr(from));
    for (char& c : word)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (int i = 0; i < count; ++i) {
      if (!beginsWith(s.Words[i], word)) continue;
      int end = i + 1;
      while (end < count && beginsWith(s.Words[end], word)) ++end;
      s.Word = word;
      s.FirstMatch = s.CurrentMatch = i;
      s.EndMatch = end;
      return {CompletionStep::Insert, s.Words[i].substr(word.size())};
    }
  }
  s.CurrentMatch = -2;
  return {CompletionStep::Beep, {}};
}

CompletionStep nextCompletion(TCompletionState& s) {
  if (s.CurrentMatch == -2) return {CompletionStep::Beep, {}};
  int next = s.CurrentMatch + 1;
  if (next == s.EndMatch) {
    s.CurrentMatch = s.FirstMatch - 1;
    return {CompletionStep::Remove, {}};
  }
  s.CurrentMatch = next;
  return {CompletionStep::Insert, s.Words[next].substr(s.Word.size())};
}

CompletionTurn completionTurn(const TCompletionState& s, const CompletionMark& now) {
  const bool own = leftByCompletion(s, now);
  if (own && s.Active) return CompletionTurn::Next;
  // After ESC the run has ended but the rest it left is still selected: a new run replaces it.
  if (!own && now.SelStart != now.SelEnd) return CompletionTurn::Refuse;
  return CompletionTurn::Start;
}

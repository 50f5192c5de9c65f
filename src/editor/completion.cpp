#include "editor/completion.h"

#include <algorithm>

#include "editor/nc_file.h"
#include "util/cp932.h"

namespace {
// The entries of a text, one a line (CR LF, LF or CR end a line), each as decode gives it.
template <class Decode>
std::vector<std::string> entries(std::string_view text, Decode decode) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    if (i == text.size() && start == i) break;  // no entry after a final line end
    words.push_back(decode(text.substr(start, i - start)));
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return words;
}

// A NUL byte is never part of a word; an editor's "Unicode" save without a mark puts one behind every
// letter. Neither a CP932 trail byte nor a byte of a UTF-8 sequence is ever 0, so no character is cut.
std::string withoutNul(std::string_view bytes) {
  std::string s(bytes);
  s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return s;
}

std::string asIs(std::string_view utf8) { return std::string(utf8); }
std::string fromCp932(std::string_view bytes) { return cp932::toUtf8(bytes); }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool beginsWith(const std::string& entry, const std::string& word) {
  return !entry.empty() && entry.size() >= word.size() && entry.compare(0, word.size(), word) == 0;
}
}  // namespace

std::vector<std::string> parseCompletionWords(std::string_view bytes) {
  // A byte-order mark names the encoding of the whole list and is no part of its first entry.
  switch (detectFileKind(bytes)) {
    case NcFileKind::Utf16LittleEndian:
      return entries(withoutNul(cp932::utf16ToUtf8(bytes.substr(2), false)), asIs);
    case NcFileKind::Utf16BigEndian:
      return entries(withoutNul(cp932::utf16ToUtf8(bytes.substr(2), true)), asIs);
    case NcFileKind::Utf8WithMark: {
      const std::string body = withoutNul(bytes.substr(3));
      return cp932::isUtf8(body) ? entries(body, asIs) : entries(body, fromCp932);
    }
    case NcFileKind::Plain:
      break;
  }
  return entries(withoutNul(bytes), fromCp932);
}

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

#include "comm/send_filter.h"

#include "util/cp932.h"
#include "util/utility.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The F-word filter for the character at m of x: false when it is left out.
bool KeepInFWord(std::string_view x, size_t m, bool inComment, bool& fState) {
  const char ch = x[m];
  if (fState && !IsDigit(ch)) {
    const bool digitNext = m + 1 < x.size() && IsDigit(x[m + 1]);
    // A point followed by a digit belongs to the F word (F1.5); any other character ends it,
    // and only a bare point or a blank there is left out.
    if (!(ch == '.' && digitNext && !inComment)) {
      fState = false;
      if (!inComment && (ch == '.' || ch == ' ')) return false;
    }
  }
  if (ch == 'F' && !inComment) fState = true;
  return true;
}

// Appends the character at m; a double-byte character goes out whole (its second byte is no
// character of its own). Returns the position of its last byte.
size_t Append(std::string_view x, size_t m, size_t limit, std::string& out) {
  out += x[m];
  if (cp932::isLeadByte(static_cast<unsigned char>(x[m])) && m + 1 < limit) out += x[++m];
  return m;
}
}  // namespace

SendFilterSettings SendFilterSettings::From(const TCommSetting& set, const TOptionValues& options) {
  SendFilterSettings s;
  s.SkipText = cp932::toCp932(set.SendSkipText);
  s.CutAfterComment = options.SendAfterComment == "N";
  s.NoSeqNumber = switchIsY(set.SendNoSeqNumber);
  s.NoFDecimal = switchIsY(set.SendNoFDecimal);
  return s;
}

bool FilterSendLine(std::string_view line, size_t tailCut, const SendFilterSettings& s, std::string& out,
                    bool& inComment) {
  std::string replaced;
  std::string_view x = line;
  if (!s.SkipText.empty() && x.find(s.SkipText) != std::string_view::npos) {
    replaced = Utility.ReplaceAll(std::string(x), s.SkipText, std::string(s.SkipText.size(), ' '));
    x = replaced;
  }
  const bool hasParen = x.find('(') != std::string_view::npos;
  const size_t limit = x.size() > tailCut ? x.size() - tailCut : 0;
  bool nState = false;
  bool fState = false;
  for (size_t m = 0; m < limit; ++m) {
    const char ch = x[m];
    // The closing ")" itself counts as outside the comment.
    if (!hasParen) inComment = false;
    else if (ch == '(') inComment = true;
    else if (ch == ')') inComment = false;

    if (!inComment) {
      if ((ch == '\'' || ch == ';') && s.CutAfterComment) break;
      if (ch == '%') {
        if (x.size() == 1) return false;
        continue;
      }
    }
    if (ch == '\t') continue;
    if (s.NoSeqNumber) {
      if (ch == 'N' && m == 0) {
        nState = true;
        continue;
      }
      if (nState && IsDigit(ch)) continue;
    }
    nState = false;

    if (s.NoFDecimal && !KeepInFWord(x, m, inComment, fState)) continue;
    m = Append(x, m, limit, out);
  }
  return true;
}

void FilterCallRemainder(std::string_view rest, const SendFilterSettings& s, bool inComment, std::string& out) {
  bool fState = false;
  for (size_t m = 0; m < rest.size(); ++m) {
    if (rest[m] == '\t') continue;
    if (s.NoFDecimal && !KeepInFWord(rest, m, inComment, fState)) continue;
    m = Append(rest, m, rest.size(), out);
  }
}

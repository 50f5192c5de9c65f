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

// The size of the character at m: a double-byte character goes whole (its second byte is no
// character of its own). A lead byte before a byte that cannot be a second one (")" after a stray
// 0x96) stands alone, as the text's decoding reads it, so that byte keeps its meaning.
size_t CharSize(std::string_view x, size_t m, size_t limit) {
  return cp932::isLeadByte(static_cast<unsigned char>(x[m])) && m + 1 < limit &&
                 cp932::isTrailByte(static_cast<unsigned char>(x[m + 1]))
             ? 2
             : 1;
}

// Runs the filters over the first line.size() - tailCut bytes of a line and hands every character
// that goes out to give(character, its offset in the line, inComment); give returns false to stop
// there. False for a lone
// "%", which is skipped whole.
template <typename Give>
bool WalkLine(std::string_view line, size_t tailCut, const SendFilterSettings& s, bool& inComment, Give&& give) {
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
    const size_t size = CharSize(x, m, limit);
    if (!give(x.substr(m, size), m, inComment)) break;
    m += size - 1;
  }
  return true;
}

// The same for the remainder of a DNC call line. The F-word filter takes the comment state that
// the line left; give gets the state that the remainder's own parentheses make from there.
template <typename Give>
void WalkRemainder(std::string_view rest, const SendFilterSettings& s, bool inComment, Give&& give) {
  bool fState = false;
  bool inOwnComment = inComment;
  for (size_t m = 0; m < rest.size(); ++m) {
    if (rest[m] == '(') inOwnComment = true;
    else if (rest[m] == ')') inOwnComment = false;
    if (rest[m] == '\t') continue;
    if (s.NoFDecimal && !KeepInFWord(rest, m, inComment, fState)) continue;
    const size_t size = CharSize(rest, m, rest.size());
    if (!give(rest.substr(m, size), m, inOwnComment)) break;
    m += size - 1;
  }
}

// Appends a character that goes out; a code without double-byte characters gets none of it.
bool Append(std::string_view ch, const SendFilterSettings& s, std::string& out) {
  if (!(s.SingleByteCode && cp932::isLeadByte(static_cast<unsigned char>(ch[0])))) out += ch;
  return true;
}
}  // namespace

SendFilterSettings SendFilterSettings::From(const TCommSetting& set, const TOptionValues& options) {
  SendFilterSettings s;
  bool held = true;
  s.SkipText = cp932::toCp932(set.SendSkipText, &held);
  // No line sent holds a character that code page 932 lacks: such a text matches nothing, never the
  // "?" that it would turn into.
  if (!held) s.SkipText.clear();
  s.CutAfterComment = options.SendAfterComment == "N";
  s.NoSeqNumber = switchIsY(set.SendNoSeqNumber);
  s.NoFDecimal = switchIsY(set.SendNoFDecimal);
  return s;
}

bool FilterSendLine(std::string_view line, size_t tailCut, const SendFilterSettings& s, std::string& out,
                    bool& inComment) {
  return WalkLine(line, tailCut, s, inComment, [&](std::string_view ch, size_t, bool) { return Append(ch, s, out); });
}

void FilterCallRemainder(std::string_view rest, const SendFilterSettings& s, bool inComment, std::string& out) {
  WalkRemainder(rest, s, inComment, [&](std::string_view ch, size_t, bool) { return Append(ch, s, out); });
}

namespace {
// A give that keeps the first character outside a comment that `writable` turns down, as it stands
// in the text looked through (the filters may have worked on a copy).
struct FirstRefused {
  std::string_view text;
  CharacterTest writable;
  std::string_view found;
  bool operator()(std::string_view ch, size_t at, bool inComment) {
    if (inComment || writable(ch)) return true;
    found = text.substr(at, ch.size());
    return false;
  }
};
}  // namespace

std::string_view FirstUnwritable(std::string_view line, size_t tailCut, const SendFilterSettings& s, bool inComment,
                                 CharacterTest writable) {
  FirstRefused first{line, writable, {}};
  WalkLine(line, tailCut, s, inComment, first);
  return first.found;
}

std::string_view FirstUnwritableInRemainder(std::string_view rest, const SendFilterSettings& s, bool inComment,
                                            CharacterTest writable) {
  FirstRefused first{rest, writable, {}};
  WalkRemainder(rest, s, inComment, first);
  return first.found;
}

/*
 * Classifies a DNC send line by plain substring search over its code page 932 bytes: which control
 * word decides it, what text a call leaves to send, how many passes a call asks for, whether the
 * line ends the run, and where its trailing comment starts. The functions hold no state and do not
 * call one another. Comments are told apart only by the first "(" and, for run ends, the first
 * ")".
 */
#include "comm/dnc_words.h"

#include <cstddef>

#include "editor/nc_numbers.h"
#include "util/utility.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool Has(std::string_view line, std::string_view word) { return line.find(word) != npos; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DncControl DncControlWord(std::string_view line, bool m02AsM99, int level) {
  const std::size_t paren = line.find('(');
  bool call = false;
  bool outside = true;
  // Each call word is looked up at its first occurrence only; any of them that lies behind the
  // first "(" sets outside to false for the whole line.
  for (std::string_view word : {"M98", "M198", "G65"}) {
    const std::size_t at = line.find(word);
    if (at == npos) continue;
    call = true;
    if (paren != npos && at > paren) outside = false;
  }
  if (call && outside) return DncControl::Call;
  if (Has(line, "GOTO")) return DncControl::Goto;
  if (Has(line, "M99")) return DncControl::Return;
  // At level 0 (the main program) M30 and M02 fall through to Send; at level 1 with the option,
  // "M30" gives OptionReturn.
  if (m02AsM99 && level >= 1 && (Has(line, "M30") || Has(line, "M02"))) return DncControl::OptionReturn;
  return DncControl::Send;
}

std::string DncCallRemainder(std::string_view line, const std::string& pending) {
  const std::string s(line);
  if (Has(line, "M98")) return Utility.ReplaceAll(s, "M98", "");
  if (Has(line, "M198")) return Utility.ReplaceAll(s, "M198", "");
  return pending;
}

std::optional<int> DncRepeatCount(std::string_view remainder) {
  const std::size_t l = remainder.find('L');
  if (l == npos) return std::nullopt;
  const std::size_t paren = remainder.find('(');
  // "(L5)" gives nothing, because the L is taken as comment text; "P100L3" gives 3.
  if (paren != npos && paren < l) return std::nullopt;
  const std::string_view digits = nc_numbers::RunOf(remainder, l + 1, "0123456789");
  // The error names the L word as it was read ("L" alone when no digit follows).
  if (std::optional<int> v = nc_numbers::WholeNumber(digits)) return *v;
  throw nc_numbers::UnreadableNumber("L" + std::string(digits));
}

bool DncEndsRun(std::string_view line) {
  const std::size_t open = line.find('(');
  const std::size_t close = line.find(')');
  // Outside the comment: before its "(" or behind its ")"; with no ")" everything behind the "("
  // counts as outside.
  auto outside = [&](std::size_t at) {
    if (open == npos) return true;
    return at < open || close == npos || at > close;
  };
  for (std::string_view word : {"M02", "M30", "%"}) {
    const std::size_t at = line.find(word);
    if (at != npos && outside(at)) return true;
  }
  const std::size_t m2 = line.find("M2");
  // M2 counts only when no digit follows, so "M2" at the line end or "M2 X0" ends the run, while
  // "M21" does not.
  if (m2 != npos && (m2 + 2 >= line.size() || !IsDigit(line[m2 + 2])) && outside(m2)) return true;
  return false;
}

std::size_t DncCommentStart(std::string_view sent) {
  std::size_t open = npos;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const char c = sent[i];
    if (open == npos) {
      // In "X1(A)Y2;B" the closed parentheses are passed over and the result is 7, the index of
      // ";".
      if (c == ';' || c == '\'') return i;
      if (c == '(') open = i;
    } else if (c == ')') {
      open = npos;
    }
  }
  // A "(" still open here was never closed, so its index is returned; otherwise this is npos.
  return open;
}

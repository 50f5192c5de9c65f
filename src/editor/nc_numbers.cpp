/*
 * Cuts the number texts of NC words out of lines and turns them into ints. Trim and RunOf do the
 * cutting, and the header and sequence helpers apply them to index items, header lines and N
 * words. WholeNumber reads the result, and ReadWholeNumber throws UnreadableNumber when it fails.
 * Every text function returns a view into its argument's bytes.
 */
#include "editor/nc_numbers.h"

#include <limits>

namespace nc_numbers {

std::string_view Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string_view RunOf(std::string_view s, std::size_t pos, std::string_view set) {
  if (pos >= s.size()) return {};
  std::size_t e = pos;
  while (e < s.size() && set.find(s[e]) != std::string_view::npos) ++e;
  return s.substr(pos, e - pos);
}

std::optional<std::string_view> NumberBehind(std::string_view s, std::string_view word) {
  const std::size_t at = s.find(word);
  if (at == std::string_view::npos) return std::nullopt;
  // The text is not checked to be a number: behind "GOTO" in "GOTO 12 3#5X" the run is " 12 3#5",
  // trimmed to "12 3#5".
  return Trim(RunOf(s, at + word.size()));
}

std::string_view ItemNumberText(std::string_view header) {
  std::string_view rest = header.size() > 1 ? header.substr(1) : std::string_view();
  std::size_t cut = rest.find('(');
  // Without "(" the cut is at the first ";", and without either the whole rest is taken; "O1234
  // (PART)" gives "1234".
  if (cut == std::string_view::npos) cut = rest.find(';');
  return Trim(rest.substr(0, cut));
}

std::string_view LineHeaderNumberText(std::string_view line) {
  // Trimming first makes the dropped character the header's first character even behind leading
  // blanks.
  std::string_view t = Trim(line);
  std::string_view rest = t.size() > 1 ? t.substr(1) : std::string_view();
  return Trim(rest.substr(0, rest.find('(')));
}

std::string_view SequenceNumberText(std::string_view trimmedLine) {
  // Starting at 1 skips the N: "N0010 G00" gives the run "0010 " and the text "0010".
  std::string_view run = RunOf(trimmedLine, 1);
  return Trim(run.substr(0, run.find('#')));
}

std::optional<int> WholeNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A lone sign or an empty text is no number.
  if (i >= text.size()) return std::nullopt;
  long long v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // The value may reach INT_MAX + 1 so that "-2147483648" fits, and stopping here keeps long
    // digit runs from overflowing; the check below rejects "2147483648".
    if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return std::nullopt;
  return static_cast<int>(v);
}

UnreadableNumber::UnreadableNumber(std::string numberText, int lineNo)
    : std::runtime_error("not a whole number: " + numberText), text(std::move(numberText)), line(lineNo) {}

int ReadWholeNumber(std::string_view text) {
  if (std::optional<int> v = WholeNumber(text)) return *v;
  throw UnreadableNumber(std::string(text));
}

}  // namespace nc_numbers

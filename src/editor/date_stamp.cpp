#include "editor/date_stamp.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

std::string timeFormatWithoutZone(std::string_view format) {
  std::string out;
  bool quoted = false;
  for (char c : format) {
    if (c == '\'') quoted = !quoted;   // '' inside or outside a quote toggles twice: a literal quote
    if (!quoted && c == 't') continue;
    out += c;
  }
  // The blanks that stood beside the zone.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  std::size_t lead = out.find_first_not_of(' ');
  return lead == std::string::npos ? std::string() : out.substr(lead);
}

namespace {
constexpr std::string_view kFieldLetters = "dMyhHmszaA";

struct Piece {
  std::string text;     // a field's letters, or a literal's own characters (unquoted)
  bool field = false;
  bool amPm = false;
  bool plain = true;    // a literal of printable ASCII only
};

std::vector<Piece> splitFormat(std::string_view f) {
  std::vector<Piece> pieces;
  auto literal = [&]() -> Piece& {
    if (pieces.empty() || pieces.back().field) pieces.push_back({});
    return pieces.back();
  };
  bool inQuote = false;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'') {
      // '' is a quote of its own, inside a quoted text or outside it.
      if (i + 1 < f.size() && f[i + 1] == '\'') {
        literal().text += '\'';
        ++i;
      } else {
        inQuote = !inQuote;
      }
      continue;
    }
    if (inQuote) {
      literal().text += c;
      continue;
    }
    if (kFieldLetters.find(c) != std::string_view::npos) {
      if (!pieces.empty() && pieces.back().field && pieces.back().text.back() == c) {
        pieces.back().text += c;  // "mm", "yyyy": one field
        continue;
      }
      Piece p{std::string(1, c), true, c == 'a' || c == 'A', true};
      if (p.amPm && i + 1 < f.size() && (f[i + 1] == 'p' || f[i + 1] == 'P')) p.text += f[++i];
      pieces.push_back(std::move(p));
      continue;
    }
    literal().text += c;
  }
  for (Piece& p : pieces) {
    if (p.field) continue;
    for (unsigned char c : p.text)
      if (c < 0x20 || c > 0x7E) p.plain = false;
  }
  return pieces;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}
}  // namespace

std::string plainStampFormat(std::string_view format, char separator) {
  const std::vector<Piece> pieces = splitFormat(timeFormatWithoutZone(format));
  std::size_t first = pieces.size(), last = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].field) continue;
    if (first == pieces.size()) first = i;
    last = i;
  }
  // Literal runs (before, between and after the fields) with their text as it is to be written.
  std::vector<std::pair<bool, std::string>> parts;  // (field, text)
  auto addLiteral = [&](const std::string& text) {
    if (!parts.empty() && !parts.back().first) parts.back().second += text;
    else parts.emplace_back(false, text);
  };
  bool padNext = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.field) {
      // A morning/afternoon mark written in Latin letters needs a blank beside the digits.
      if (!parts.empty() && parts.back().first && (p.amPm || pieces[i - 1].amPm)) addLiteral(" ");
      // Minutes and seconds after a colon read as a time only with two digits ("4:05:07").
      const bool pad = padNext && (p.text == "m" || p.text == "s");
      parts.emplace_back(true, pad ? p.text + p.text : p.text);
      padNext = false;
    } else if (p.plain) {
      addLiteral(p.text);
    } else if (i > first && i < last) {
      // Beside a morning/afternoon field a blank reads better than a separator.
      const bool besideAmPm = pieces[i - 1].amPm || pieces[i + 1].amPm;
      addLiteral(std::string(1, besideAmPm ? ' ' : separator));
      padNext = !besideAmPm && separator == ':';
    }
  }
  // Blanks left at either end by a literal that was dropped.
  if (!parts.empty() && !parts.front().first) {
    std::string& t = parts.front().second;
    t.erase(0, std::min(t.size(), t.find_first_not_of(' ')));
  }
  if (!parts.empty() && !parts.back().first) {
    std::string& t = parts.back().second;
    while (!t.empty() && t.back() == ' ') t.pop_back();
  }
  std::string out;
  for (const auto& [field, text] : parts) {
    if (field) out += text;
    else if (!text.empty()) out += quoted(text);
  }
  return out;
}

std::string dateComment(std::string_view date, std::string_view time) {
  std::string s = "( ";
  s += date;
  if (!time.empty()) {
    s += ' ';
    s += time;
  }
  s += " )";
  return s;
}

#include "editor/jump_search.h"

#include <limits>

namespace {
const char* const kJumpCaption = "飛び先検索";
const char* const kMainCaption = "ﾒｲﾝﾌﾟﾛｸﾞﾗﾑ検索";
const char* const kNumberDigits = "0123456789 #";

bool inSet(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

std::string_view trimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return s.substr(i);
}

// The characters from `from` on while each is one of the digit set.
std::string_view takeDigits(std::string_view s, std::size_t from) {
  std::size_t end = from;
  while (end < s.size() && inSet(s[end], kNumberDigits)) ++end;
  return s.substr(from, end - from);
}

JumpSearchResult message(JumpSearchResult r, std::string caption, std::string text) {
  r.message = JumpMessage{std::move(caption), std::move(text)};
  return r;
}

JumpSearchResult unreadableTarget(JumpSearchResult r, std::string_view number) {
  r.clearStatus = true;
  return message(std::move(r), kJumpCaption, "\"" + std::string(number) + "\" は番号として読めません｡");
}

JumpSearchResult unreadableLine(JumpSearchResult r, int line, std::string_view text) {
  r.clearStatus = true;
  return message(std::move(r), kJumpCaption,
                 std::to_string(line + 1) + "行目 \"" + std::string(trimControlBlanks(text)) +
                     "\" の番号が読めないため､検索を中止しました｡");
}

// The header's program number: the text after its first character, up to the first "(" (and, for
// the index, the first ";"), trimmed.
std::string_view programNumberOf(std::string_view header, bool cutAtSemicolon) {
  std::string_view rest = header.size() > 1 ? header.substr(1) : std::string_view{};
  std::size_t cut = rest.find('(');
  if (cut == std::string_view::npos && cutAtSemicolon) cut = rest.find(';');
  if (cut != std::string_view::npos) rest = rest.substr(0, cut);
  return trimControlBlanks(rest);
}

JumpSearchResult callSearch(const TextLines& lines, std::string_view t, const std::vector<ProgramItem>& items) {
  JumpSearchResult r;
  if (t.find("M99") != std::string_view::npos) return message(r, kJumpCaption, "M99 P... は検索出来ません｡");
  r.status = "ﾌﾟﾛｸﾞﾗﾑ番号検索中";
  std::string_view number = trimControlBlanks(takeDigits(t, t.find('P') + 1));
  if (number.empty() || number.find('#') != std::string_view::npos)
    return message(r, kJumpCaption, "ﾏｸﾛ変数は検索出来ません｡");
  auto wanted = readWholeNumber(number);
  if (!wanted) return unreadableTarget(r, number);
  r.clearStatus = true;
  // One header's test: true when the search ends at it (found, or its number cannot be read).
  auto ends = [&](std::string_view own, int line, std::string_view text, std::int64_t length) {
    if (own.empty()) return false;
    auto value = readWholeNumber(own);
    if (!value) {
      r = unreadableLine(r, line, text);
      return true;
    }
    if (*value != *wanted) return false;
    r.found = true;
    r.line = line;
    r.length = length;
    return true;
  };
  if (!items.empty()) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string& header = items[i].header;
      // The selection takes in the first character of the line break.
      if (ends(programNumberOf(header, true), items[i].line - 1, header,
               static_cast<std::int64_t>(header.size()) + 1)) {
        if (r.found) r.indexItem = static_cast<int>(i);
        return r;
      }
    }
    return message(r, kMainCaption, "ﾒｲﾝﾌﾟﾛｸﾞﾗﾑが見当たりません！");
  }
  for (int i = 0; i < lines.lineCount(); ++i) {
    std::string_view line = lines.line(i);
    if (line.empty() || (line[0] != 'O' && line[0] != ':')) continue;
    if (ends(programNumberOf(line, false), i, line, static_cast<std::int64_t>(line.size()))) return r;
  }
  return message(r, kMainCaption, "ﾒｲﾝﾌﾟﾛｸﾞﾗﾑが見当たりません！");
}

bool startsProgram(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed[0] == 'O' || trimmed[0] == ':');
}

// N100 G00 selects "N100": from the second character while digits or blanks, at most twenty
// characters, without one trailing blank.
std::int64_t sequenceWordLength(std::string_view line) {
  std::size_t n = line.empty() ? 0 : 1;
  while (n < line.size() && n < 20 && inSet(line[n], "0123456789 ")) ++n;
  if (n > 1 && line[n - 1] == ' ') --n;
  return static_cast<std::int64_t>(n);
}

JumpSearchResult gotoSearch(const TextLines& lines, int caretLine, std::string_view t) {
  JumpSearchResult r;
  r.status = "GOTO 先検索中";
  std::string_view number = trimControlBlanks(takeDigits(t, t.find("GOTO") + 4));
  if (number.empty() || number.find('#') != std::string_view::npos)
    return message(r, kJumpCaption, "ﾏｸﾛ変数は検索出来ません｡");
  auto wanted = readWholeNumber(number);
  if (!wanted) return unreadableTarget(r, number);
  // Without a header above, the program starts at the top of the text.
  int header = -1;
  for (int i = caretLine; i >= 0; --i) {
    if (startsProgram(trimLeft(lines.line(i)))) {
      header = i;
      break;
    }
  }
  for (int i = header + 1; i < lines.lineCount(); ++i) {
    std::string_view line = lines.line(i);
    std::string_view trimmed = trimLeft(line);
    if (startsProgram(trimmed))
      return message(r, "", "同ﾌﾟﾛｸﾞﾗﾑ内のｼｰｹﾝｽ番号" + std::string(number) + " は\n検索出来ませんでした｡!!");
    if (trimmed.empty() || trimmed[0] != 'N') continue;
    std::string_view seq = takeDigits(trimmed, 1);
    seq = trimControlBlanks(seq.substr(0, seq.find('#')));
    if (seq.empty()) continue;
    auto value = readWholeNumber(seq);
    if (!value) return unreadableLine(r, i, line);
    if (*value != *wanted) continue;
    r.found = true;
    r.clearStatus = true;
    r.line = i;
    r.length = sequenceWordLength(line);
    return r;
  }
  r.clearStatus = true;
  return message(r, kJumpCaption, "飛び先が見当たりません！");
}
}  // namespace

std::string_view trimControlBlanks(std::string_view text) {
  text = trimLeft(text);
  std::size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  return text.substr(0, end);
}

std::optional<std::int32_t> readWholeNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

JumpSearchResult findJumpTarget(const TextLines& lines, int caretLine, const std::vector<ProgramItem>& items) {
  if (isEmptyText(lines) || caretLine < 0 || caretLine >= lines.lineCount()) return {};
  std::string_view t = lines.line(caretLine);
  if (t.find('P') != std::string_view::npos) return callSearch(lines, t, items);
  if (t.find("GOTO") != std::string_view::npos) return gotoSearch(lines, caretLine, t);
  return message({}, kJumpCaption, "GOTO文､M98文,G65文を選択してください｡");
}

/*
 * Finds where a jump on the caret's line leads. Any line holding "P" is treated as a program call;
 * otherwise a line holding "GOTO" is a sequence-number jump. Each search fills a JumpSearchResult
 * with either the target line and the bytes to select, or a message box's caption and text. status
 * and clearStatus tell the caller what the status panel shows while and after the search. The call
 * search uses the program index when it has items and scans the lines otherwise. The GOTO search
 * stays inside the program that holds the caret.
 */
#include "editor/jump_search.h"

#include "editor/nc_numbers.h"

namespace {
const char* const kJumpCaption = "飛び先検索";
const char* const kMainCaption = "ﾒｲﾝﾌﾟﾛｸﾞﾗﾑ検索";

bool inSet(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

std::string_view trimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return s.substr(i);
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
                 std::to_string(line + 1) + "行目 \"" + std::string(nc_numbers::Trim(text)) +
                     "\" の番号が読めないため､検索を中止しました｡");
}

using Searching = std::function<void(const std::string&)>;

JumpSearchResult callSearch(const TextLines& lines, std::string_view t, const std::vector<ProgramItem>& items,
                            const Searching& searching) {
  JumpSearchResult r;
  // Any "M99" on the line rejects it before the number behind "P" is read.
  if (t.find("M99") != std::string_view::npos) return message(r, kJumpCaption, "M99 P... は検索出来ません｡");
  r.status = "ﾌﾟﾛｸﾞﾗﾑ番号検索中";
  if (searching) searching(r.status);
  std::string_view number = *nc_numbers::NumberBehind(t, "P");
  // An empty number or one holding "#" is a macro variable, and it is never looked up.
  if (number.empty() || number.find('#') != std::string_view::npos)
    return message(r, kJumpCaption, "ﾏｸﾛ変数は検索出来ません｡");
  auto wanted = nc_numbers::WholeNumber(number);
  if (!wanted) return unreadableTarget(r, number);
  // From here on, every outcome clears the status: found, unreadable header, or not found.
  r.clearStatus = true;
  // One header's test: true when the search ends at it (found, or its number cannot be read).
  auto ends = [&](std::string_view own, int line, std::string_view text, std::int64_t length) {
    // A header without a number neither matches nor stops the search.
    if (own.empty()) return false;
    auto value = nc_numbers::WholeNumber(own);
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
      if (ends(nc_numbers::ItemNumberText(header), items[i].line - 1, header,
               static_cast<std::int64_t>(header.size()) + 1)) {
        // indexItem is set only on a find. An unreadable header returns with it still -1.
        if (r.found) r.indexItem = static_cast<int>(i);
        return r;
      }
    }
    return message(r, kMainCaption, "ﾒｲﾝﾌﾟﾛｸﾞﾗﾑが見当たりません！");
  }
  for (int i = 0; i < lines.lineCount(); ++i) {
    std::string_view line = lines.line(i);
    // The scan takes only lines whose very first byte is "O" or ":", with no blanks trimmed. The
    // selection length here is the bare line size, without the extra byte that the index path
    // adds.
    if (line.empty() || (line[0] != 'O' && line[0] != ':')) continue;
    if (ends(nc_numbers::LineHeaderNumberText(line), i, line, static_cast<std::int64_t>(line.size()))) return r;
  }
  return message(r, kMainCaption, "ﾒｲﾝﾌﾟﾛｸﾞﾗﾑが見当たりません！");
}

bool startsProgram(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed[0] == 'O' || trimmed[0] == ':');
}

// N100 G00 selects "N100": from the second character while digits or blanks, at most twenty
// characters, without one trailing blank.
std::int64_t sequenceWordLength(std::string_view line) {
  // Example: "N12 3 X" gives n = 6 at "X", and the trailing blank drops it to 5, so "N12 3" is
  // selected. The loop never runs past 20 bytes.
  std::size_t n = line.empty() ? 0 : 1;
  while (n < line.size() && n < 20 && inSet(line[n], "0123456789 ")) ++n;
  if (n > 1 && line[n - 1] == ' ') --n;
  return static_cast<std::int64_t>(n);
}

JumpSearchResult gotoSearch(const TextLines& lines, int caretLine, std::string_view t, const Searching& searching) {
  JumpSearchResult r;
  r.status = "GOTO 先検索中";
  if (searching) searching(r.status);
  std::string_view number = *nc_numbers::NumberBehind(t, "GOTO");
  if (number.empty() || number.find('#') != std::string_view::npos)
    return message(r, kJumpCaption, "ﾏｸﾛ変数は検索出来ません｡");
  auto wanted = nc_numbers::WholeNumber(number);
  if (!wanted) return unreadableTarget(r, number);
  // Without a header above, the program starts at the top of the text.
  int header = -1;
  // The caret's own line is checked first, so a caret on a header makes that line the header.
  for (int i = caretLine; i >= 0; --i) {
    if (startsProgram(trimLeft(lines.line(i)))) {
      header = i;
      break;
    }
  }
  for (int i = header + 1; i < lines.lineCount(); ++i) {
    std::string_view line = lines.line(i);
    std::string_view trimmed = trimLeft(line);
    // Reaching the next program's header ends the search, with an empty caption.
    if (startsProgram(trimmed))
      return message(r, "", "同ﾌﾟﾛｸﾞﾗﾑ内のｼｰｹﾝｽ番号" + std::string(number) + " は\n検索出来ませんでした｡!!");
    if (trimmed.empty() || trimmed[0] != 'N') continue;
    std::string_view seq = nc_numbers::SequenceNumberText(trimmed);
    if (seq.empty()) continue;
    auto value = nc_numbers::WholeNumber(seq);
    // One unreadable sequence number stops the whole search, even if a later line would match.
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

JumpSearchResult findJumpTarget(const TextLines& lines, int caretLine, const std::vector<ProgramItem>& items,
                                const Searching& searching) {
  // An empty text or a caret outside the lines gives the default result: nothing found, no message
  // and no status.
  if (isEmptyText(lines) || caretLine < 0 || caretLine >= lines.lineCount()) return {};
  std::string_view t = lines.line(caretLine);
  // "P" is tested first, so a line holding both "P" and "GOTO" goes to the call search.
  if (t.find('P') != std::string_view::npos) return callSearch(lines, t, items, searching);
  if (t.find("GOTO") != std::string_view::npos) return gotoSearch(lines, caretLine, t, searching);
  return message({}, kJumpCaption, "GOTO文､M98文,G65文を選択してください｡");
}

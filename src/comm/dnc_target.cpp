#include "comm/dnc_target.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>

#include "editor/nc_numbers.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/utility.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool BeginsHeader(std::string_view trimmed) {
  return !trimmed.empty() && (trimmed[0] == 'O' || trimmed[0] == ':');
}

// A number text of the 1-based line `lineNo` (code page 932) as a whole number; the error names
// the text in UTF-8 and the line.
int LineNumberValue(std::string_view text, int lineNo) {
  if (std::optional<int> v = nc_numbers::WholeNumber(text)) return *v;
  throw nc_numbers::UnreadableNumber(cp932::toUtf8(std::string(text)), lineNo);
}

struct MissText {
  const char* log;
  const char* message;
  const char* caption;
};

// The texts of a miss with `named` put behind their first line ("" leaves them as they are).
std::string WithNamed(const char* text, const std::string& named) {
  std::string s = text;
  s.insert(std::min(s.find('\n'), s.size()), named);
  return s;
}

MissText TextOf(DncMiss miss) {
  switch (miss) {
    case DncMiss::Macro:
      return {"  ﾏｸﾛ変数は検索出来ません\n", "ﾏｸﾛ変数は検索出来ません｡", "飛び先検索"};
    case DncMiss::Program:
      return {"  ﾌﾟﾛｸﾞﾗﾑが見当たりません\n", "ﾌﾟﾛｸﾞﾗﾑが見当たりません?\n送信を中止します｡", "ﾌﾟﾛｸﾞﾗﾑ検索"};
    case DncMiss::Sequence:
      return {"  飛び先が見当たりません\n", "飛び先が見当たりません?\n送信を中止します｡", "飛び先検索"};
    default: return {"", "", ""};
  }
}

}  // namespace

TDncTargetSearch::TDncTargetSearch(TransferHost& host, TTransferState& state, TDncState& dnc,
                                   const TProgramIndex& index)
    : host_(host), state_(state), dnc_(dnc), index_(index) {}

int TDncTargetSearch::FindDncTarget(int line, int mode) {
  miss_ = DncMiss::None;
  if (line < 1 || line > host_.editorLineCount()) return 0;
  const std::string text = host_.editorLine(line - 1);

  if (text.find('P') == npos) {
    std::optional<std::string_view> number = nc_numbers::NumberBehind(text, "GOTO");
    if (!number || number->empty() || number->find('#') != npos) return Fail(DncMiss::Macro, mode);
    return FindSequence(line, *number, LineNumberValue(*number, line), mode);
  }
  if (text.find("M99") != npos) {
    miss_ = DncMiss::M99Call;
    prompts().show(Prompt::box("飛び先検索", "M99 P... は検索出来ません｡", PromptButtons::Ok, PromptIcon::Information));
    return 0;
  }
  const std::string_view number = *nc_numbers::NumberBehind(text, "P");
  if (number.empty() || number.find('#') != npos) return Fail(DncMiss::Macro, mode);
  const int value = LineNumberValue(number, line);
  if (index_.empty()) return ScanForProgram(line, number, value, mode);
  return FindProgram(line, number, value, mode);
}

void TDncTargetSearch::RefreshMap() {
  if (mapRevision_ == index_.revision()) return;
  firstItem_.clear();
  firstUnreadable_ = SIZE_MAX;
  const std::vector<ProgramItem>& items = index_.items();
  firstItem_.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string_view number = nc_numbers::ItemNumberText(items[i].header);
    if (number.empty()) continue;
    if (std::optional<int> v = nc_numbers::WholeNumber(number)) {
      firstItem_.emplace(*v, i);  // keeps the first item of a number
    } else if (firstUnreadable_ == SIZE_MAX) {
      firstUnreadable_ = i;
    }
  }
  mapRevision_ = index_.revision();
}

int TDncTargetSearch::FindProgram(int line, std::string_view number, int value, int mode) {
  RefreshMap();
  auto it = firstItem_.find(value);
  const std::size_t found = it == firstItem_.end() ? SIZE_MAX : it->second;
  // Read in order, an unreadable item before the match stops the search.
  if (firstUnreadable_ < found)
    throw nc_numbers::UnreadableNumber(
        std::string(nc_numbers::ItemNumberText(index_.items()[firstUnreadable_].header)),
        index_.items()[firstUnreadable_].line);
  if (found == SIZE_MAX) return Fail(DncMiss::Program, mode, CallNamed(line, number));
  TrimCallRest(number);
  return index_.items()[found].line;
}

void TDncTargetSearch::TrimCallRest(std::string_view number) {
  std::string& rest = dnc_.CallRest;
  if (rest.empty()) return;
  // The blanks go first, so that the P word goes whatever blanks it was written with ("P 100").
  rest = Utility.ReplaceAll(rest, " ", "");
  rest = Utility.ReplaceAll(rest, "P" + Utility.ReplaceAll(std::string(number), " ", ""), "");
  if (rest.find('L') != npos) {
    rest.clear();
    return;
  }
  if (!rest.empty() && rest[0] == 'N') rest.erase(0, 1 + nc_numbers::RunOf(rest, 1, "0123456789 ").size());
  if (std::size_t semi = rest.find(';'); semi != npos) rest.erase(semi);
  if (std::size_t quote = rest.find('\''); quote != npos) rest.erase(quote);
}

int TDncTargetSearch::ScanForProgram(int line, std::string_view number, int value, int mode) {
  const int count = host_.editorLineCount();
  for (int i = 0; i < count; ++i) {
    const std::string text = host_.editorLine(i);
    if (text.empty() || (text[0] != 'O' && text[0] != ':')) continue;
    std::string_view header = nc_numbers::LineHeaderNumberText(text);
    if (!header.empty() && LineNumberValue(header, i + 1) == value) return i + 1;
  }
  return Fail(DncMiss::Program, mode, CallNamed(line, number));
}

int TDncTargetSearch::FindSequence(int line, std::string_view number, int value, int mode) {
  if (!textHeld_) programs_.clear();
  const GotoProgram& p = ProgramOf(line - 1);
  auto it = std::lower_bound(p.lineOf.begin(), p.lineOf.end(), std::pair<int, int>(value, 0));
  const int found = it != p.lineOf.end() && it->first == value ? it->second : INT_MAX;
  // Read in order, an unreadable number before the match stops the search.
  if (p.firstUnreadable != 0 && p.firstUnreadable < found)
    throw nc_numbers::UnreadableNumber(p.unreadableText, p.firstUnreadable);
  // Also when the next program's header came first: the number is not in the GOTO's program.
  if (found == INT_MAX) return Fail(DncMiss::Sequence, mode, CallNamed(line, number));
  return found;
}

const TDncTargetSearch::GotoProgram& TDncTargetSearch::ProgramOf(int gotoIndex) {
  // A kept program whose lines (its header included) hold the GOTO line.
  auto kept = programs_.upper_bound(gotoIndex + 1);
  if (kept != programs_.begin() && gotoIndex < std::prev(kept)->second.end) return std::prev(kept)->second;

  // The GOTO's program begins at the nearest header at or above the GOTO line; without one it
  // begins at the top of the text.
  int from = 0;
  for (int i = gotoIndex; i >= 0; --i) {
    if (BeginsHeader(nc_numbers::Trim(host_.editorLine(i)))) {
      from = i + 1;
      break;
    }
  }
  GotoProgram p;
  const int count = host_.editorLineCount();
  p.end = count;
  for (int i = from; i < count; ++i) {
    const std::string text = host_.editorLine(i);
    const std::string_view trimmed = nc_numbers::Trim(text);
    if (BeginsHeader(trimmed)) {
      p.end = i;
      break;
    }
    if (trimmed.empty() || trimmed[0] != 'N') continue;
    std::string_view number = nc_numbers::SequenceNumberText(trimmed);
    if (number.empty()) continue;
    if (std::optional<int> v = nc_numbers::WholeNumber(number)) {
      p.lineOf.emplace_back(*v, i + 1);
    } else if (p.firstUnreadable == 0) {
      p.firstUnreadable = i + 1;
      p.unreadableText = cp932::toUtf8(std::string(number));
    }
  }
  // By number, the first line of each number kept.
  std::stable_sort(p.lineOf.begin(), p.lineOf.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  p.lineOf.erase(std::unique(p.lineOf.begin(), p.lineOf.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 p.lineOf.end());
  p.lineOf.shrink_to_fit();
  return programs_.insert_or_assign(from, std::move(p)).first->second;
}

std::string TDncTargetSearch::CallNamed(int line, std::string_view number) {
  return " " + std::to_string(line) + "行目 \"" + cp932::toUtf8(host_.editorLine(line - 1)) + "\" の番号 \"" +
         cp932::toUtf8(std::string(number)) + "\"";
}

int TDncTargetSearch::Fail(DncMiss miss, int mode, const std::string& named) {
  miss_ = miss;
  const MissText t = TextOf(miss);
  state_.AddLog(host_.now(), WithNamed(t.log, named));
  if (mode == kFromSend)
    prompts().show(Prompt::box(t.caption, WithNamed(t.message, named), PromptButtons::Ok, PromptIcon::Exclamation));
  return 0;
}

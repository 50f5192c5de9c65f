/*
 * Builds and keeps the program index, a list of header lines with their 1-based line numbers,
 * shown as texts like "00042-O1234". plan turns a ScanRequest into an action (none, clear, full or
 * incremental), and run carries it out on the same text. extractProgramItems reads the text as one
 * block when the view offers one whose line count agrees, and line by line otherwise. addSentItem
 * appends without regard to order and clears extracted_, so the next plan rebuilds the list in
 * full.
 */
#include "editor/program_index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "util/prompts.h"

// The line number is padded to five digits, so 42, '-' and "O1234" give "00042-O1234"; a number
// with more digits is written whole.
std::string programItemText(int line, char separator, std::string_view header) {
  char number[16];
  int n = std::snprintf(number, sizeof number, "%05d", line);
  std::string s;
  s.reserve(static_cast<std::size_t>(n) + 1 + header.size());
  s.append(number, static_cast<std::size_t>(n));
  s += separator;
  s.append(header);
  return s;
}

std::string ProgramItem::text() const { return programItemText(line, separator, header); }

// Leading digits (at most 2,000,000,000, so the value fits an int), then '-' or ':', then the
// header. Nothing comes back when there is no digit, nothing follows the digits, or another
// character follows them.
std::optional<ProgramItem> parseProgramItem(std::string_view text) {
  std::size_t i = 0;
  long long number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number = number * 10 + (text[i] - '0');
    if (number > 2'000'000'000LL) return std::nullopt;
    ++i;
  }
  if (i == 0 || i >= text.size() || (text[i] != '-' && text[i] != ':')) return std::nullopt;
  ProgramItem item;
  item.line = static_cast<int>(number);
  item.separator = text[i];
  item.header.assign(text.substr(i + 1));
  return item;
}

namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Looks for letter + digit in [p, chunkEnd); the digit may lie up to end.
bool findStart(const char* p, const char* chunkEnd, const char* end, char letter) {
  while (p < chunkEnd) {
    const void* hit = std::memchr(p, letter, static_cast<std::size_t>(chunkEnd - p));
    if (!hit) return false;
    const char* h = static_cast<const char*>(hit);
    // The digit is looked for up to end rather than chunkEnd, so a letter on a chunk's last byte
    // still counts.
    if (h + 1 < end && isDigit(h[1])) return true;
    p = h + 1;
  }
  return false;
}

// Scans a block that starts at the beginning of line `line` (0-based). Only LF ends a line; the CR of
// a CR LF is not part of the line. Returns the index of the block's last line.
int scanBlock(std::string_view block, int line, std::vector<ProgramItem>& out) {
  const char* p = block.data();
  const char* end = p + block.size();
  if (p == end) return line;
  for (;;) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* lineEnd = nl ? nl : end;
    // The length test counts a CR, so "O\r\n" passes here and is dropped below once the CR is cut;
    // a header needs two characters besides its line end.
    if (lineEnd - p >= 2 && (*p == 'O' || *p == ':')) {
      const char* e = lineEnd;
      if (nl && e[-1] == '\r') --e;
      if (e - p >= 2) out.push_back(ProgramItem{line + 1, '-', std::string(p, e)});
    }
    // With no further LF this is the block's last line, even an empty one behind a final LF.
    if (!nl) return line;
    p = nl + 1;
    ++line;
  }
}

}  // namespace

// An O or ':' followed by a digit anywhere in the text counts, not only at a line start, so this
// is only a quick test before extraction.
bool hasHeaderStart(std::string_view text) {
  // Both letters chunk by chunk, so that an early start of either kind ends the search early.
  constexpr std::size_t kChunk = 64 * 1024;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* chunkEnd = static_cast<std::size_t>(end - p) > kChunk ? p + kChunk : end;
    if (findStart(p, chunkEnd, end, 'O') || findStart(p, chunkEnd, end, ':')) return true;
    p = chunkEnd;
  }
  return false;
}

bool hasHeaderStart(const TextLines& lines) {
  if (auto block = lines.textFrom(0)) return hasHeaderStart(*block);
  for (int i = 0, n = lines.lineCount(); i < n; ++i)
    if (hasHeaderStart(lines.line(i))) return true;
  return false;
}

void extractProgramItems(const TextLines& lines, int fromLine, std::vector<ProgramItem>& out) {
  const int count = lines.lineCount();
  if (fromLine < 0) fromLine = 0;
  if (fromLine >= count) return;
  if (auto block = lines.textFrom(fromLine)) {
    const std::size_t before = out.size();
    // The block is used only when its LF count agrees with the view, so that its last line index
    // is count - 1.
    if (scanBlock(*block, fromLine, out) == count - 1) return;
    // The view counts lines otherwise (a lone CR ends a line in the editor): its own lines decide.
    out.resize(before);
  }
  for (int i = fromLine; i < count; ++i) {
    std::string_view s = lines.line(i);
    if (isHeaderLine(s)) out.push_back(ProgramItem{i + 1, '-', std::string(s)});
  }
}

namespace {
bool holdsNoProgram(const TextLines& lines) { return isEmptyText(lines) || !hasHeaderStart(lines); }
}  // namespace

std::vector<ProgramItem> freshProgramItems(const TextLines& lines) {
  std::vector<ProgramItem> items;
  if (!holdsNoProgram(lines)) extractProgramItems(lines, 0, items);
  return items;
}

ScanPlan TProgramIndex::plan(const TextLines& lines, const ScanRequest& request) const {
  if (request.transferRunning) return {ScanAction::None, 0};
  if (request.automatic && request.noAutoIndex) return {ScanAction::None, 0};
  // A text without any program start gives an empty index that a waiting DNC send can rely on.
  if (holdsNoProgram(lines)) return {ScanAction::Clear, 0};
  // Items above a changed line stay valid only when they came from an extraction of the text as
  // it was before the changes.
  if (items_.empty() || !extracted_ || request.firstChangedLine < 0) return {ScanAction::Full, 0};
  // A changed line past the end is taken as the line count; run then keeps every item and extracts
  // nothing.
  return {ScanAction::Incremental, std::min(request.firstChangedLine, lines.lineCount())};
}

ScanOutcome TProgramIndex::run(const TextLines& lines, const ScanPlan& plan, bool automatic) {
  ScanOutcome outcome;
  switch (plan.action) {
    case ScanAction::None:
      outcome.keptItems = items_.size();
      return outcome;
    case ScanAction::Clear:
      items_.clear();
      break;
    case ScanAction::Full: {
      // Prefix is set only by a full scan of an empty index, from the first character of the first
      // header; later scans and Clear keep it.
      const bool decidePrefix = items_.empty();
      items_.clear();
      extractProgramItems(lines, 0, items_);
      if (decidePrefix && !items_.empty()) Prefix = items_.front().header.substr(0, 1);
      break;
    }
    case ScanAction::Incremental: {
      // Items on lines before fromLine (1-based numbers up to fromLine) are kept.
      auto firstDropped = std::upper_bound(
          items_.begin(), items_.end(), plan.fromLine,
          [](int from, const ProgramItem& item) { return from < item.line; });
      items_.erase(firstDropped, items_.end());
      outcome.keptItems = items_.size();
      extractProgramItems(lines, plan.fromLine, items_);
      break;
    }
  }
  // Every action but None marks the list extracted and bumps revision_; LineCountAtScan follows
  // automatic scans only.
  extracted_ = true;
  ++revision_;
  Complete = true;
  if (automatic) LineCountAtScan = lines.lineCount();
  outcome.ran = true;
  return outcome;
}

int TProgramIndex::itemForLine(int line) const {
  if (items_.empty()) return -1;
  if (items_.front().line >= line) return 0;
  const int last = static_cast<int>(items_.size()) - 1;
  if (line >= items_.back().line) return last;
  auto it = std::upper_bound(items_.begin() + 1, items_.end(), line,
                             [](int l, const ProgramItem& item) { return l < item.line; });
  return static_cast<int>(it - items_.begin()) - 1;
}

// An index outside the list is not stale; an item whose line is gone, or whose line text differs
// from its header, is.
bool TProgramIndex::isStale(int i, const TextLines& lines) const {
  if (i < 0 || i >= static_cast<int>(items_.size())) return false;
  const ProgramItem& item = items_[static_cast<std::size_t>(i)];
  const int index = item.line - 1;
  if (index < 0 || index >= lines.lineCount()) return true;
  return lines.line(index) != item.header;
}

void TProgramIndex::addSentItem(int line, std::string header) {
  items_.push_back(ProgramItem{line, ':', std::move(header)});
  extracted_ = false;
  ++revision_;
}

void TProgramIndex::removeItem(int i) {
  // Out-of-range indexes are ignored; extracted_ stays as it is, so an incremental scan may still
  // follow.
  if (i < 0 || i >= static_cast<int>(items_.size())) return;
  items_.erase(items_.begin() + i);
  ++revision_;
}

void TProgramIndex::clearItems() {
  items_.clear();
  // The empty list counts as extracted, though plan still picks a full scan because items_ is
  // empty.
  extracted_ = true;
  ++revision_;
}

void TProgramIndex::clear() {
  clearItems();
  Prefix.clear();
}

int abortExtraction(TProgramIndex& index, bool abort, int count) {
  // Only an abort with a count of 0 shows the message, stores its answer in LastAnswer, marks the
  // index Complete and returns 1.
  if (!abort || count != 0) return 0;
  LastAnswer = prompts().show(Prompt::box("中止", "ﾌﾟﾛｸﾞﾗﾑ番号検索を中止します｡", PromptButtons::Ok,
                                          PromptIcon::Error));
  index.Complete = true;
  return 1;
}

std::optional<ProgramRange> programRangeAt(const TextLines& lines, int caretLine) {
  if (isEmptyText(lines)) return std::nullopt;
  const int count = lines.lineCount();
  if (caretLine >= count) caretLine = count - 1;
  if (caretLine < 0) return std::nullopt;
  int header = -1;
  // The header is the nearest line at or above the caret whose first non-blank character is O or
  // ':'.
  for (int i = caretLine; i >= 0; --i) {
    std::string_view s = lines.line(i);
    std::size_t k = 0;
    while (k < s.size() && static_cast<unsigned char>(s[k]) <= 32) ++k;
    if (k < s.size() && (s[k] == 'O' || s[k] == ':')) {
      header = i;
      break;
    }
  }
  if (header < 0) return std::nullopt;
  ProgramRange range;
  range.startLine = header;
  int i = header;
  do {
    range.length += static_cast<std::int64_t>(lines.line(i).size()) + (i + 1 < count ? 2 : 0);
    ++i;
  } while (i < count && !(!lines.line(i).empty() &&
                          (lines.line(i)[0] == 'O' || lines.line(i)[0] == ':')));
  // endLine is exclusive: the next line whose very first character is O or ':', or the line count.
  range.endLine = i;
  return range;
}

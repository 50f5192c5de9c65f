#pragma once
// The program-number index: the header lines of the programs in the editor's text ("O" or ":"
// first), with their line numbers, rebuilt in full or from the first changed line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/text_lines.h"

// One item: the header's 1-based line number, the separator ('-' from the extraction, ':' for the
// items a send adds) and the header line exactly as the editor holds it (UTF-8).
struct ProgramItem {
  int line = 0;
  char separator = '-';
  std::string header;

  // "00012-O1000(MAIN)": at least five digits, all of them beyond 99,999.
  std::string text() const;
  bool operator==(const ProgramItem&) const = default;
};

std::string programItemText(int line, char separator, std::string_view header);

// Splits an item text: the number runs up to the first non-digit, which must be the separator
// '-' or ':'; the header is the rest. nullopt for anything else.
std::optional<ProgramItem> parseProgramItem(std::string_view text);

// A header line: at least two bytes, the first "O" or ":" (case-sensitive).
inline bool isHeaderLine(std::string_view line) {
  return line.size() >= 2 && (line[0] == 'O' || line[0] == ':');
}

// True when the text holds one of "O0".."O9", ":0"..":9" anywhere.
bool hasHeaderStart(std::string_view text);
bool hasHeaderStart(const TextLines& lines);

// Tracks the first line changed since the last extraction. The editor notes the line of every
// modification (insert or delete) in the text as it was at that moment.
class ChangedLines {
 public:
  void note(int line) {
    if (line < 0) line = 0;
    if (first_ < 0 || line < first_) first_ = line;
  }
  int first() const { return first_; }  // -1: nothing noted
  void reset() { first_ = -1; }

 private:
  int first_ = -1;
};

// What a scan request leads to.
enum class ScanAction {
  None,         // nothing runs; the index and Complete stay as they are
  Clear,        // empty text or no header start: the index becomes empty and complete
  Full,         // every line is scanned
  Incremental,  // items from fromLine on are dropped and those lines rescanned
};

struct ScanPlan {
  ScanAction action = ScanAction::None;
  int fromLine = 0;  // 0-based first line scanned (Incremental)
};

struct ScanRequest {
  bool automatic = true;         // the scan timer (true) or the manual button (false)
  bool noAutoIndex = false;      // TOptionValues::NoAutoIndex; stops only the automatic scan
  bool transferRunning = false;  // no scan while a transfer runs
  int firstChangedLine = -1;     // 0-based, since the last extraction; -1: unknown, scan all
};

struct ScanOutcome {
  bool ran = false;            // the index was rebuilt or cleared, Complete is set
  std::size_t keptItems = 0;   // leading items left as they were (a list view may keep its rows)
};

class TProgramIndex {
 public:
  std::string Prefix;        // "O", ":" or "": the document's program-number prefix
  bool Complete = false;     // the last extraction has run to its end or was aborted
  int LineCountAtScan = 0;   // the line count after the last automatic scan

  const std::vector<ProgramItem>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Changes whenever the items change, so that what is derived from them can be kept until then.
  std::uint64_t revision() const { return revision_; }

  // Decides what a scan request does with this text.
  ScanPlan plan(const TextLines& lines, const ScanRequest& request) const;
  // Carries the plan out; automatic scans also store LineCountAtScan.
  ScanOutcome run(const TextLines& lines, const ScanPlan& plan, bool automatic);
  // plan + run.
  ScanOutcome scan(const TextLines& lines, const ScanRequest& request) {
    return run(lines, plan(lines, request), request.automatic);
  }

  // The item of the program that holds the 1-based line: the first item for a line above the first
  // header, else the nearest header at or above. -1 without items.
  int itemForLine(int line) const;

  // Item i no longer matches its line (the line is gone or holds other text).
  bool isStale(int i, const TextLines& lines) const;

  // The items a send adds while it goes (separator ':'). The next extraction then scans everything.
  void addSentItem(int line, std::string header);
  void removeItem(int i);
  // The items only (a file was loaded into the main editor).
  void clearItems();
  // A new document: items and prefix.
  void clear();

 private:
  std::vector<ProgramItem> items_;
  std::uint64_t revision_ = 0;
  // The items came from extractions alone, so those above a changed line can be kept.
  bool extracted_ = true;
};

// Appends the header items of lines [fromLine, lineCount) to out, in one pass over the bytes.
void extractProgramItems(const TextLines& lines, int fromLine, std::vector<ProgramItem>& out);

// The items a full scan of the text gives: none for a text without any program start.
std::vector<ProgramItem> freshProgramItems(const TextLines& lines);

// TMainForm::AbortExtraction's decision and message: with abort true and count 0 it shows the stop
// message, marks the index complete and returns 1 (the window then moves the caret and unlocks);
// otherwise it returns 0 and changes nothing.
int abortExtraction(TProgramIndex& index, bool abort, int count);

// The whole program around a 0-based caret line ("ﾌﾟﾛｸﾞﾗﾑ選択(ｶｰｿﾙ位置)"): from its header line to the
// start of the next header line or the end of the text.
struct ProgramRange {
  int startLine = 0;          // 0-based header line
  int endLine = 0;            // 0-based line after the range (lineCount when it runs to the end)
  std::int64_t length = 0;    // bytes, each line break two
};
std::optional<ProgramRange> programRangeAt(const TextLines& lines, int caretLine);

#pragma once
// The programs that the program-selection dialog lists, the marks taken from it, and the dialog's
// own section "Sub" of the main INI file.
//
// A program is identified by the line of its header (1-based), never by the header's text alone:
// two programs may carry the same header, and line numbers may run past five digits.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/program_index.h"
#include "editor/text_lines.h"

// One row of the dialog's check list.
struct ProgramEntry {
  std::string text;    // what the row shows (UTF-8)
  int line = 0;        // 1-based line of the program's header
  std::string header;  // the header line as the editor holds it
  bool operator==(const ProgramEntry&) const = default;
};

// The lines as the editor counts them for these commands: the empty line after a final line break
// is no line of its own (an empty text has none).
int countedLines(const TextLines& lines);

// Split save: one row per program of the text, shown as its index item ("00012-O1000(MAIN)").
std::vector<ProgramEntry> splitSaveEntries(const std::vector<ProgramItem>& items, const TextLines& lines);

// Selection send: one row per program of the text showing its header line; for a text in which the
// index finds no program, every line but the last whose first character is "O", ":" or "L", whole.
std::vector<ProgramEntry> selectionSendEntries(const std::vector<ProgramItem>& items, const TextLines& lines);

// The index items as they match the text now: the given ones when a full scan would give the same
// programs, else what that scan gives (an index not yet rescanned after an edit, or never scanned).
std::vector<ProgramItem> currentProgramItems(const std::vector<ProgramItem>& items, const TextLines& lines);

struct ExcludedProgram {
  int line = 0;        // 1-based header line
  std::string header;  // for display and logs
  bool operator==(const ExcludedProgram&) const = default;
};

// The programs whose marks were removed. Without a fixed bound.
class ProgramSkipList {
 public:
  void clear() { entries_.clear(); }
  void add(int line, std::string header);
  // The program whose header lies on this 1-based line was unmarked.
  bool excludes(int line) const;
  std::size_t count() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // In ascending line order.
  const std::vector<ExcludedProgram>& entries() const { return entries_; }

 private:
  std::vector<ExcludedProgram> entries_;
};

// Rebuilt by each selection send; read by the send procedure at every header line.
extern ProgramSkipList ExcludedPrograms;
// Rebuilt by each split save.
extern ProgramSkipList SplitExcludedPrograms;
// Whether the document was modified when the split save began.
extern bool ModifiedBeforeSplit;

// Fills the list from the unmarked rows (marks[i] belongs to entries[i]); returns the number of
// marked rows.
std::size_t takeUnmarked(const std::vector<ProgramEntry>& entries, const std::vector<bool>& marks,
                         ProgramSkipList& list);

// "1" for true, "0" for false.
std::string BoolToIniText(bool b);

// Section "Sub" of the main INI file.
struct SubSettings {
  std::string DirPath;           // folder of the split files
  bool AddFirstPercent = false;  // "F_Set"
  bool AddLastPercent = false;   // "B_Set"
  bool NumberFiles = false;      // "N_Set"
  bool operator==(const SubSettings&) const = default;
};

// Reads "DirPath" (at most 200 characters; the home folder when missing) and the three flags
// (integers, not 0 = on; 0 when missing).
SubSettings readSubSettings(const std::string& iniPath);
// Writes "Left", "Top", "DirPath", "F_Set", "B_Set", "N_Set" in one rewrite of the file.
bool writeSubSettings(const std::string& iniPath, int left, int top, const SubSettings& s,
                      std::string* error = nullptr);

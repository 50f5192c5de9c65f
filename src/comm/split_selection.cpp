/*
 * Builds the rows of the program-selection dialog for split save and selection send, turns the
 * unmarked rows into skip lists keyed by header line, and reads and writes the dialog's "Sub" INI
 * settings. Both row builders first pass the index through currentProgramItems, so a stale index
 * is replaced by a fresh scan. takeUnmarked then rebuilds a ProgramSkipList, which add keeps in
 * ascending line order so that excludes can binary-search it.
 */
#include "comm/split_selection.h"

#include <algorithm>

#include "config/ini_file.h"
#include "util/program_folder.h"

ProgramSkipList ExcludedPrograms;
ProgramSkipList SplitExcludedPrograms;
bool ModifiedBeforeSplit = false;

// A text "A\nB\n" holds three lines, the last empty, and counts as two.
int countedLines(const TextLines& lines) {
  int count = lines.lineCount();
  if (count > 0 && lines.line(count - 1).empty()) --count;
  return count;
}

// The result is a copy: either the given items or a new scan of the lines.
std::vector<ProgramItem> currentProgramItems(const std::vector<ProgramItem>& items, const TextLines& lines) {
  // Checking the listed headers alone would miss one added since the scan.
  std::vector<ProgramItem> fresh = freshProgramItems(lines);
  // Items that a send added carry their own separator; they stay as long as they name the same
  // programs.
  const bool current = std::equal(items.begin(), items.end(), fresh.begin(), fresh.end(),
                                  [](const ProgramItem& a, const ProgramItem& b) {
                                    // The four-iterator std::equal also fails when the counts
                                    // differ, so any added or removed program forces the fresh
                                    // list.
                                    return a.line == b.line && a.header == b.header;
                                  });
  return current ? items : fresh;
}

std::vector<ProgramEntry> splitSaveEntries(const std::vector<ProgramItem>& items, const TextLines& lines) {
  std::vector<ProgramEntry> entries;
  for (const ProgramItem& item : currentProgramItems(items, lines))
    entries.push_back({item.text(), item.line, item.header});
  return entries;
}

std::vector<ProgramEntry> selectionSendEntries(const std::vector<ProgramItem>& items,
                                               const TextLines& lines) {
  std::vector<ProgramEntry> entries;
  const std::vector<ProgramItem> current = currentProgramItems(items, lines);
  if (!current.empty()) {
    for (const ProgramItem& item : current) entries.push_back({item.header, item.line, item.header});
    return entries;
  }
  // With no program found, the last counted line is never offered: for three counted lines only
  // indexes 0 and 1 are checked, and for none at all last is -1 and the loop does not run.
  const int last = countedLines(lines) - 1;
  for (int i = 0; i < last; ++i) {
    const std::string_view line = lines.line(i);
    if (!line.empty() && (line[0] == 'O' || line[0] == ':' || line[0] == 'L'))
      entries.push_back({std::string(line), i + 1, std::string(line)});
  }
  return entries;
}

void ProgramSkipList::add(int line, std::string header) {
  // upper_bound puts a duplicate line after the entries that already hold it, so equal lines keep
  // the order in which they were added.
  auto at = std::upper_bound(entries_.begin(), entries_.end(), line,
                             [](int l, const ExcludedProgram& e) { return l < e.line; });
  entries_.insert(at, ExcludedProgram{line, std::move(header)});
}

bool ProgramSkipList::excludes(int line) const {
  // lower_bound finds the first entry at or past line; only an exact match excludes.
  auto at = std::lower_bound(entries_.begin(), entries_.end(), line,
                             [](const ExcludedProgram& e, int l) { return e.line < l; });
  return at != entries_.end() && at->line == line;
}

std::size_t takeUnmarked(const std::vector<ProgramEntry>& entries, const std::vector<bool>& marks,
                         ProgramSkipList& list) {
  // The list is emptied first, so it only ever reflects this one dialog.
  list.clear();
  std::size_t marked = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A row with no mark, because marks is shorter than entries, counts as unmarked and goes to
    // the list.
    if (i < marks.size() && marks[i])
      ++marked;
    else
      list.add(entries[i].line, entries[i].header);
  }
  return marked;
}

std::string BoolToIniText(bool b) { return b ? "1" : "0"; }

namespace {

// The first n characters of a UTF-8 text.
std::string firstCharacters(const std::string& s, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so count advances once per character.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    // Cuts at the lead byte of character n+1: for "äbc" and n = 2 that is byte 3, giving "äb". A
    // text of n characters or fewer comes back whole.
    if (count++ == n) return s.substr(0, i);
  }
  return s;
}

}  // namespace

SubSettings readSubSettings(const std::string& iniPath) {
  const config::IniFile ini(iniPath);
  SubSettings s;
  // A stored path longer than 200 characters is cut to its first 200.
  s.DirPath = firstCharacters(ini.readPath("Sub", "DirPath", homeFolder()), 200);
  s.AddFirstPercent = ini.readInteger("Sub", "F_Set", 0) != 0;
  s.AddLastPercent = ini.readInteger("Sub", "B_Set", 0) != 0;
  s.NumberFiles = ini.readInteger("Sub", "N_Set", 0) != 0;
  return s;
}

bool writeSubSettings(const std::string& iniPath, int left, int top, const SubSettings& s,
                      std::string* error) {
  config::IniFile ini(iniPath);
  ini.writeString("Sub", "Left", std::to_string(left));
  ini.writeString("Sub", "Top", std::to_string(top));
  ini.writePath("Sub", "DirPath", s.DirPath);
  ini.writeString("Sub", "F_Set", BoolToIniText(s.AddFirstPercent));
  ini.writeString("Sub", "B_Set", BoolToIniText(s.AddLastPercent));
  ini.writeString("Sub", "N_Set", BoolToIniText(s.NumberFiles));
  // The writes above only change the in-memory file; flush writes it once and reports a failure
  // through error.
  return ini.flush(error);
}

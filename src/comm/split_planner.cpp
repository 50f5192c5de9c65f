/*
 * Plans and writes the split save. planSplit walks the text once to find each program's lines and
 * gives each marked program a unique name. splitFileBytes builds a file's bytes from that plan,
 * splitLosesCharacters checks it for characters code page 932 lacks, and writeSplitFiles writes
 * the files in plan order. The plan holds line indices, so it fits only the text it was made from.
 */
#include "comm/split_planner.h"

#include <cstdio>
#include <unordered_set>

#include "util/atomic_file.h"
#include "util/cp932.h"

namespace {

std::string_view withoutLeadingBlanks(std::string_view line) { return line.substr(leadingBlankLength(line)); }

bool startsProgram(std::string_view stripped) {
  return !stripped.empty() && (stripped[0] == 'O' || stripped[0] == ':' || stripped[0] == 'L');
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string runningNumber(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "_%03d", n);
  return buf;
}

}  // namespace

std::size_t leadingBlankLength(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && static_cast<unsigned char>(line[i]) <= 0x20) ++i;
  return i;
}

std::vector<LineTrim> leadingBlankTrims(const TextLines& lines) {
  std::vector<LineTrim> trims;
  const int count = lines.lineCount();
  for (int i = 0; i < count; ++i)
    if (std::size_t n = leadingBlankLength(lines.line(i))) trims.push_back({i, n});
  return trims;
}

std::string splitBaseName(std::string_view header) {
  // With no "(" the whole header is kept. "O1000(MAIN)" gives "O1000", and ":1000" gives "O1000".
  std::string name(header.substr(0, header.find('(')));
  if (!name.empty() && name[0] == ':') name[0] = 'O';
  for (char& c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) c = '_';
  }
  return name;
}

std::string documentExtension(std::string_view documentFileName) {
  // The last separator is found first so that a dot in a folder name is ignored: "dir.v2/file"
  // gives "", and "a.tar.gz" gives ".gz".
  const std::size_t sep = documentFileName.find_last_of("/\\");
  const std::string_view base =
      sep == std::string_view::npos ? documentFileName : documentFileName.substr(sep + 1);
  const std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return "";
  return std::string(base.substr(dot));
}

std::vector<SplitFile> planSplit(const TextLines& lines, const ProgramSkipList& excluded,
                                 const SplitOptions& options) {
  std::vector<SplitFile> plan;
  const int count = countedLines(lines);
  for (int k = 0; k < count; ++k) {
    const std::string_view stripped = withoutLeadingBlanks(lines.line(k));
    if (!startsProgram(stripped)) continue;
    if (!plan.empty()) plan.back().endLine = k;
    SplitFile f;
    f.number = static_cast<int>(plan.size()) + 1;
    f.headerLine = k;
    f.firstLine = plan.empty() ? 0 : k;
    f.header.assign(stripped);
    // The skip list is keyed by 1-based line numbers.
    f.excluded = excluded.excludes(k + 1);
    plan.push_back(std::move(f));
  }
  if (!plan.empty()) plan.back().endLine = count;

  std::unordered_set<std::string> used;
  for (SplitFile& f : plan) {
    if (f.excluded) continue;
    // Excluded programs keep their place in the running number, so file numbers match program
    // positions.
    const std::string stem = splitBaseName(f.header) + (options.NumberFiles ? runningNumber(f.number) : "");
    std::string name = stem + options.Extension;
    // Two "O1000" headers give O1000.nc and O1000_2.nc, and a later "O1000_2" header then gets
    // O1000_2_2.nc.
    for (int k = 2; used.count(name); ++k) name = stem + "_" + std::to_string(k) + options.Extension;
    used.insert(name);
    f.name = name;
    f.path = joinPath(options.Folder, name);
  }
  return plan;
}

std::string splitFileBytes(const TextLines& lines, const SplitFile& file, const SplitOptions& options) {
  std::string text;
  auto add = [&](std::string_view line) {
    text.append(line);
    text += "\r\n";
  };
  auto copy = [&](int from, int to) {
    for (int k = from; k < to; ++k) {
      const std::string_view s = withoutLeadingBlanks(lines.line(k));
      // Every "%" line of the text is dropped, so the only "%" lines are those the options add;
      // blank lines are kept.
      if (s.empty() || s[0] != '%') add(s);
    }
  };
  // For any program but the first, firstLine equals headerLine and this copies nothing.
  copy(file.firstLine, file.headerLine);
  if (options.AddFirstPercent) add("%");
  copy(file.headerLine, file.endLine);
  if (options.AddLastPercent) add("%");
  return cp932::toCp932(text);
}

bool splitLosesCharacters(const TextLines& lines, const std::vector<SplitFile>& plan) {
  for (const SplitFile& f : plan) {
    if (f.excluded) continue;
    for (int k = f.firstLine; k < f.endLine; ++k)
      if (!cp932::missingCharacters(lines.line(k)).empty()) return true;
  }
  return false;
}

SplitOutcome writeSplitFiles(const TextLines& lines, const std::vector<SplitFile>& plan,
                             const SplitOptions& options, const std::function<void(int)>& progress) {
  SplitOutcome out;
  for (const SplitFile& f : plan) {
    if (!f.excluded) {
      std::string error;
      if (!writeFileAtomically(f.path, splitFileBytes(lines, f, options), &error)) {
        out.ok = false;
        out.failedPath = f.path;
        out.error = error;
        return out;
      }
      out.written.push_back(f.path);
    }
    // This is called for excluded programs too, so progress reaches the text's end. Files written
    // before a failure are not removed and stay listed in written.
    if (progress) progress(f.endLine);
  }
  return out;
}

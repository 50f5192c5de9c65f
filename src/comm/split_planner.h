#pragma once
// The split save: every program of the editor's text goes to a file of its own in a chosen folder,
// named after its program number. A program starts at each line whose first character, once its
// leading blanks and control characters are removed, is "O", ":" or "L"; lines that begin with "%"
// are never copied; the lines before the first program go to the first program's file.
//
// Programs whose marks were removed get no file (and nothing is overwritten for them). Two programs
// that would get the same name get distinct ones ("O1000.nc", "O1000_2.nc"). Nothing of a header that
// could leave the folder ("/", "\", control bytes) reaches a file name.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/split_selection.h"
#include "editor/text_lines.h"

struct SplitOptions {
  bool AddFirstPercent = false;  // a "%" line at the head of each file
  bool AddLastPercent = false;   // a "%" line at the end of each file
  bool NumberFiles = false;      // "_001", "_002"... after the name, counting every program
  std::string Folder{};          // where the files go
  std::string Extension{};       // with its dot ("" for none): documentExtension()
};

struct SplitFile {
  int number = 0;         // 1-based position among all programs
  int headerLine = 0;     // 0-based
  int firstLine = 0;      // 0-based first line of its text (0 for the first program)
  int endLine = 0;        // one past its last line
  std::string header;     // the header line without its leading blanks
  bool excluded = false;  // unmarked: no file
  std::string name;       // file name ("" when excluded)
  std::string path;       // Folder + "/" + name ("" when excluded)
};

// Bytes up to 0x20 at the start of a line.
std::size_t leadingBlankLength(std::string_view line);

// The lines that lose leading blanks, and how many bytes each loses (the editor shows the text as
// the split save wrote it).
struct LineTrim {
  int line = 0;  // 0-based
  std::size_t length = 0;
  bool operator==(const LineTrim&) const = default;
};
std::vector<LineTrim> leadingBlankTrims(const TextLines& lines);

// The name part of a header: up to the character before its first "(", a leading ":" made "O",
// and "/", "\" and control bytes made "_".
std::string splitBaseName(std::string_view header);

// The extension of the document's file name, with its dot; "" when it has none.
std::string documentExtension(std::string_view documentFileName);

// Every program in text order, with the file each marked program gets. A program is unmarked when
// the skip list holds its header's line.
std::vector<SplitFile> planSplit(const TextLines& lines, const ProgramSkipList& excluded,
                                 const SplitOptions& options);

// The file's content: CP932, CR LF line ends.
std::string splitFileBytes(const TextLines& lines, const SplitFile& file, const SplitOptions& options);

struct SplitOutcome {
  bool ok = true;
  std::vector<std::string> written;  // paths, in order
  std::string failedPath;            // the file that could not be written
  std::string error;                 // the system's reason
};

// Whether a marked program's file would hold a "?" for a character that code page 932 lacks.
bool splitLosesCharacters(const TextLines& lines, const std::vector<SplitFile>& plan);

// Writes the marked programs' files, each atomically, in order; stops at the first that fails.
// progress gets the 0-based end line of each program handled.
SplitOutcome writeSplitFiles(const TextLines& lines, const std::vector<SplitFile>& plan,
                             const SplitOptions& options, const std::function<void(int)>& progress = {});

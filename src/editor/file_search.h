#pragma once
// Searching a text in every file of a folder tree: the mask rules, the walk, the line-by-line
// reading of each file and the history lists of the search dialog's three inputs.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filesearch {

// The mask text split at every ";", blanks kept. A ";" at the end adds no part; an empty part
// between two ";" stays (it matches nothing).
std::vector<std::string> splitMasks(std::string_view text);

// A file mask: "*" any run of characters, "?" one character, "[abc]", "[a-z]" and "[!a-z]" one
// character of (or not of) a set. Letters match without regard to case.
class FileMask {
 public:
  // A mask with an unclosed "[" or a range without an end is malformed.
  static std::optional<FileMask> parse(std::string_view mask);
  // The whole text must match (UTF-8).
  bool matches(std::string_view text) const;

  struct Token {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
    char32_t ch = 0;                                   // Literal, folded
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Set, folded
    bool negated = false;                               // Set
  };

 private:
  std::vector<Token> tokens_;
};

// A hit lists at most this many characters of its line; a longer line's text ends in "…".
inline constexpr std::size_t kHitTextChars = 300;

// One line that holds the searched text.
struct Hit {
  std::string path;       // the file's path as the walk built it
  int64_t line = 0;       // 1-based
  std::string text;       // the line's first kHitTextChars characters, UTF-8, without its line end
};

// Where a search reports.
class SearchSink {
 public:
  virtual ~SearchSink() = default;
  virtual void hit(Hit hit) = 0;
  // A mask part that cannot be used; reported once per search.
  virtual void malformedMask(const std::string& mask) = 0;
  // A file that matched a mask but could not be read.
  virtual void unreadable(const std::string& path) = 0;
};

struct Request {
  std::string text;     // UTF-8 as typed; compared with the files' code page 932 bytes
  std::string folder;
  std::string masks;    // ";"-separated
  bool subFolders = false;
  bool firstHitOnly = false;   // go on to the next file after a file's first hit
};

// Runs one search to its end, or until stop is set (polled between every folder entry and within
// each file at least once per block read). Symbolic links to folders are never walked; entries are
// taken in name order. The mask is matched against the entry's whole path.
void run(const Request& request, SearchSink& sink, const std::atomic<bool>& stop);

// Searches one file for the code page 932 needle, reading one block at a time so that a file never
// has to fit in memory (only its longest line does). Lines end at CR LF, LF or CR. onHit gets the
// line, or of a line too long to hold (see the source) a part that begins with the line's start.
// The file is opened without blocking: one whose read would wait (a device, a kernel file with
// nothing to give) counts as one that cannot be read. False when the file cannot be read.
bool searchFile(const std::string& path, std::string_view needle, bool firstHitOnly,
                const std::atomic<bool>& stop, const std::function<void(int64_t line, std::string_view text)>& onHit);

// The history of a combo: the items, newest first.
// Fills items from stored values (read(i) for i = 0..max-1, stopping at the first missing or empty
// value), overwriting items at the same position and appending the rest; the text to show is then
// the first item, or empty.
std::string loadHistory(std::vector<std::string>& items, const std::function<std::optional<std::string>(int)>& read,
                        int max);
// Puts text at the top: the selected item (selected >= 0) gives the text and is taken out first,
// the first later item equal to it (exact) is removed, and items beyond max are dropped. An empty
// text changes nothing. Returns the text that the combo shows afterwards.
std::string addHistory(std::vector<std::string>& items, std::string text, int selected, int max);
// A stored history value is read into 255 bytes as the file stores it; longer values lose their tail.
std::string storedHistoryValue(const std::string& utf8);

// The text that the hit list shows for a hit.
std::string hitText(const Hit& hit);
// Hit::text of a line of code page 932 bytes.
std::string hitLineText(std::string_view line);

}  // namespace filesearch

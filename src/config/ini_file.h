#pragma once
// Profile (INI) files of the program: "TesvoV3.INI", "Setting.ini" and the launcher's file.
//
// Rules: section and key names match without regard to ASCII case and surrounding blanks; the first
// section and the first key of a name win; a missing key gives the reader's default, a present empty
// value the empty text; values lose their surrounding blanks on reading; integers are decimal text
// read from their leading digits (optional sign, "0x" for hexadecimal), anything without digits gives
// the default; booleans are "1"/"0", any non-zero integer reads true. Lines whose first non-blank
// character is ";" are comments.
//
// Files hold CP932 bytes; this API takes and returns UTF-8, and paths as bytes (readPath, writePath).
// A value that CP932 cannot hold (a path typed with the wave dash U+301C, an accented letter) is
// stored as the bytes EF BB BF and its UTF-8, and a stored value that begins with those bytes reads
// as UTF-8 (storedValue, valueText). A file that begins with a byte-order mark is read as UTF-8 or
// UTF-16 (either order) instead, holds every value as plain text of its encoding, and takes a value
// there that begins with U+FEFF the same way; lines may end in CR LF, LF or a lone CR; a file is
// written back in its own encoding and with its own line ends.
//
// Writing changes only the lines of the keys written: a value is replaced in place, a new key goes
// after its section's last key line, a new section to the end of the file, and every other byte stays
// as it was. Writes are collected and applied together by flush(), which re-reads the file under an
// flock on "<file>.lock" and applies them to its current content, so two writers of different keys
// never undo each other; the file is then replaced atomically. Reading never creates a file.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// The parsed text of one profile file, in CP932 bytes with values as storedValue gives them (also for
// a file of another encoding), editable and written back byte for byte.
class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string_view bytes);

  // The value of the key (surrounding blanks removed), or nullptr when the section or key is missing.
  const std::string* find(std::string_view section, std::string_view key) const;
  bool hasSection(std::string_view section) const;
  // Replaces or adds the key with a value as storedValue gives it. Line breaks inside the value become
  // blanks, so a value can never add lines of its own to the file.
  void set(std::string_view section, std::string_view key, std::string_view value);
  // The whole text, in the file's encoding.
  std::string bytes() const;

  // How the file is stored.
  enum class Encoding { Cp932, Utf8Mark, Utf16LeMark, Utf16BeMark };
  Encoding encoding() const { return encoding_; }

 private:
  struct Line {
    std::string text;  // without its line end, in CP932
    std::string original;  // a file in another encoding: the line as read (UTF-8), kept until edited
    size_t originalValueStart = 0;  // Key of such a file: where the value begins in original
    bool edited = false;
    std::string eol;   // "\r\n", "\n", "\r" or "" (last line without a line end)
    enum Kind { Other, Section, Key } kind = Other;
    std::string name;   // normalised section or key name
    std::string value;  // Key: the trimmed value
    size_t valueStart = 0;  // Key: where the value begins in text
  };
  struct SectionInfo {
    std::string name;
    size_t header = 0;
    size_t end = 0;          // one past its last line
    size_t lastKey = 0;      // its last key line, or the header when it has none
  };

  void parseLine(Line& line) const;
  void index();
  const SectionInfo* section(const std::string& normName) const;
  std::string newLineEnd() const;

  std::vector<Line> lines_;
  std::vector<SectionInfo> sections_;
  Encoding encoding_ = Encoding::Cp932;
};

// Section and key names as they are compared: blanks trimmed, ASCII letters folded (the trail bytes
// of double-byte characters are left alone).
std::string normaliseName(std::string_view cp932Name);

// A value as a CP932 file holds it: its CP932 bytes when they read back as the very text, else
// EF BB BF and its UTF-8 (also when the CP932 bytes would begin with EF BB BF themselves).
std::string storedValue(std::string_view utf8);
// The text of a stored value: after a leading EF BB BF, UTF-8 (should the rest be no UTF-8, the whole
// reads as CP932); any other value is CP932.
std::string valueText(std::string_view stored);
// A path as a CP932 file holds it, and back. A path is bytes, and those of a file copied from another
// system need not be UTF-8 (a Shift-JIS or Latin-1 name): such a path is stored as EF BB BF and its
// very bytes, a form that storedValue never gives a text. Any other path is a text (storedValue,
// valueText), so UTF-8 paths and the files that hold them stay as ever. A file with a byte-order mark
// holds such a path as the text that its stored form reads as in CP932, and so did earlier versions
// once they had read it back: pathValue takes that text for the bytes too, as no real path begins
// with what EF BB BF reads as.
std::string storedPath(std::string_view path);
std::string pathValue(std::string_view stored);
// The value as a reader with a buffer of maxBytes + 1 bytes receives it: its stored bytes cut to at
// most maxBytes, never inside a character.
std::string limitStoredValue(std::string_view utf8, size_t maxBytes);

// An integer value by the rules above; def when the text (blanks trimmed) is not a whole decimal or
// "0x" hexadecimal number, or does not fit.
int parseProfileInt(std::string_view text, int def);

class IniFile {
 public:
  // Reads the file now (a missing or unreadable file reads as empty).
  explicit IniFile(std::string path);

  const std::string& path() const { return path_; }
  // Reads the file again; writes not yet flushed are applied on top.
  void reload();

  std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
  int readInteger(std::string_view section, std::string_view key, int def) const;
  bool readBool(std::string_view section, std::string_view key, bool def) const;
  // A file's or folder's path, byte for byte as writePath was given it (storedPath, pathValue).
  std::string readPath(std::string_view section, std::string_view key, std::string_view def) const;
  bool valueExists(std::string_view section, std::string_view key) const;
  bool sectionExists(std::string_view section) const;

  // Writes are visible to this object's reads at once and reach the file at flush().
  void writeString(std::string_view section, std::string_view key, std::string_view value);
  void writeInteger(std::string_view section, std::string_view key, int value);
  void writeBool(std::string_view section, std::string_view key, bool value);
  void writePath(std::string_view section, std::string_view key, std::string_view path);
  // Adds the key when the file lacks it at the flush; a value that is there stays.
  void writeStringIfMissing(std::string_view section, std::string_view key, std::string_view value);

  bool hasPendingWrites() const { return !pending_.empty(); }
  // Applies the collected writes to the file's current content in one atomic rewrite. True when
  // there was nothing to write or the file was written; false (with a reason in *error) otherwise,
  // and the writes stay pending.
  bool flush(std::string* error = nullptr);

 private:
  struct Write {
    std::string section, key, value;  // CP932; the value as storedValue gives it
    bool ifMissing = false;
  };
  static void apply(IniDocument& doc, const Write& w);
  void add(Write w);
  std::string path_;
  IniDocument doc_;
  std::vector<Write> pending_;
};

// What the user is told when a settings file cannot be written: the file (when one is named) and
// the reason.
std::string unwritableSettingsText(const std::string& path, const std::string& reason);

// One key written at once (a dialog storing its position).
bool writeIniString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value, std::string* error = nullptr);

}  // namespace config

#pragma once
// The file types of the open and save dialogs: the two user-defined types, the filter text that
// every file dialog takes, the save dialog's default extension, and the rules of the user-type
// dialog's fields. Texts are UTF-8.
#include <optional>
#include <string>
#include <vector>

#include "config/options.h"

// The filter of every open and save dialog, "display|mask|" pairs; built at start and after every
// close of the user-type dialog.
extern std::string FileFilter;

namespace config {

constexpr int kFilterEntries = 7;

// The seven entries from the user types: NC texts, texts, user 1, user 2, all files, OSP files,
// files without extension (its mask empty).
std::string buildFileFilter(const TOptionValues& options);

// One entry of a filter text.
struct FilterEntry {
  std::string name;                   // display text as the filter gives it
  std::vector<std::string> patterns;  // the mask split at ";", empty for "no extension"
};
std::vector<FilterEntry> parseFileFilter(const std::string& filter);

// True for a file name that has no extension (no "." in it).
bool hasNoExtension(const std::string& fileName);

// The save dialog's default extension for a filter index: at start, and after the user changed the
// file type in the dialog. nullopt for an index outside 1..7 (the extension stays as it was).
std::optional<std::string> defaultExtAtStart(int filterIndex, const TOptionValues& options);
std::optional<std::string> defaultExtOnTypeChange(int filterIndex, const TOptionValues& options);

// A default extension as a plain suffix without wildcards ("*.nc2" gives "nc2", "*.*" gives "").
std::string plainSuffix(const std::string& defaultExt);

// A mask holding "*." stays; else "*" goes in front when it holds ".", "*." when it does not.
std::string applyMaskRule(const std::string& mask);

// The characters a mask field refuses as they are typed.
constexpr const char* kRefusedMaskChars = "/:,;?<>|";
bool isRefusedMaskChar(char32_t c);
// The box shown for a refused character (caption "確認", stop icon, OK).
constexpr const char* kRefusedMaskCaption = "確認";
constexpr const char* kRefusedMaskText = "この文字は拡張子に使えません｡\n/:,;?<>|";

// The four fields of the user-type dialog.
struct UserTypes {
  std::string Name1, Mask1, Name2, Mask2;
};
UserTypes userTypesOf(const TOptionValues& options);
// What 変更 stores: empty masks become "*.*", others get the mask rule; empty names become
// "ﾕｰｻﾞ定義1" / "ﾕｰｻﾞ定義2".
UserTypes normaliseUserTypes(UserTypes edits);
void storeUserTypes(const UserTypes& t, TOptionValues& options);

}  // namespace config

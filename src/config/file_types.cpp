/*
 * Builds the dialogs' filter text from the user types in TOptionValues and splits such a text back
 * into named entries with their patterns. It also picks the save dialog's default extension for a
 * filter index. Edits from the user-type dialog go through normaliseUserTypes, which fills empty
 * fields and applies applyMaskRule, and storeUserTypes then writes them into the options that the
 * other functions read.
 */
#include "config/file_types.h"

#include <cstring>

std::string FileFilter;

namespace config {

std::string buildFileFilter(const TOptionValues& o) {
  std::string f;
  f += "NC文章(*.nc;*.nc1;*.nc0)|*.NC;*.NC1;*.NC0|";
  f += "ﾃｷｽﾄ(*.txt)|*.TXT|";
  f += o.User1Name + "(" + o.User1Mask + ")|" + o.User1Mask + "|";
  f += o.User2Name + "(" + o.User2Mask + ")|" + o.User2Mask + "|";
  f += "すべて表示(*.*)|*.*|";
  f += "OSP用(*.MIN;*.SUB;*.SDF;*.RBT;*.SSB;*.RPD)|*.MIN;*.SUB;*.SDF;*.RBT;*.SSB;*.RPD|";
  // The last entry ends at the bar right after its name, so its mask is empty and parseFileFilter
  // gives it no patterns.
  f += "拡張子無し    |";
  return f;
}

std::vector<FilterEntry> parseFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < filter.size()) {
    size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(pos, bar - pos));
    pos = bar + 1;
  }
  // The split loop stops at the end of the text, so a closing bar right after a name leaves an odd
  // count of parts. The empty mask is added so that the last name keeps its pair: "A|*.a|B|" gives
  // "A", "*.a", "B" and then "".
  if (!filter.empty() && filter.back() == '|' && parts.size() % 2 == 1) parts.emplace_back();
  std::vector<FilterEntry> entries;
  for (size_t i = 0; i < parts.size(); i += 2) {
    FilterEntry e;
    e.name = parts[i];
    if (i + 1 < parts.size()) {
      const std::string& mask = parts[i + 1];
      size_t p = 0;
      // Running up to and including the size reads the last piece. Empty pieces from ";;" or a
      // closing ";" are dropped, so "*.NC;*.NC1;" gives two patterns.
      while (p <= mask.size()) {
        size_t semi = mask.find(';', p);
        if (semi == std::string::npos) semi = mask.size();
        std::string one = mask.substr(p, semi - p);
        if (!one.empty()) e.patterns.push_back(one);
        p = semi + 1;
      }
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

bool hasNoExtension(const std::string& fileName) { return fileName.find('.') == std::string::npos; }

// Indices count buildFileFilter's entries from 1. The all-files entry (5) still defaults to nc,
// and the user types give their whole mask, which plainSuffix can reduce.
std::optional<std::string> defaultExtAtStart(int index, const TOptionValues& o) {
  switch (index) {
    case 1: return std::string("nc");
    case 2: return std::string("txt");
    case 3: return o.User1Mask;
    case 4: return o.User2Mask;
    case 5: return std::string("nc");
    case 6: return std::string("MIN");
    case 7: return std::string();
    default: return std::nullopt;
  }
}

std::optional<std::string> defaultExtOnTypeChange(int index, const TOptionValues& o) {
  switch (index) {
    case 1: return std::string("NC");
    case 2: return std::string("TXT");
    case 3: return o.User1Mask;
    case 4: return o.User2Mask;
    case 5: return std::string("NC");
    case 6: return std::string("MIN");
    case 7: return std::string();
    default: return std::nullopt;
  }
}

// "*.nc2;*.nc3" keeps "*.nc2", whose part after the last dot is "nc2". "*.*" leaves "*", which
// holds a wildcard and so gives "".
std::string plainSuffix(const std::string& defaultExt) {
  std::string first = defaultExt.substr(0, defaultExt.find(';'));
  size_t dot = first.rfind('.');
  std::string suffix = dot == std::string::npos ? first : first.substr(dot + 1);
  if (suffix.find_first_of("*?[]") != std::string::npos) return {};
  return suffix;
}

// "nc2" and ".nc2" both give "*.nc2"; "a*.b" already holds "*." and stays as it is.
std::string applyMaskRule(const std::string& mask) {
  if (mask.find("*.") != std::string::npos) return mask;
  if (mask.find('.') != std::string::npos) return "*" + mask;
  return "*." + mask;
}

bool isRefusedMaskChar(char32_t c) {
  // Zero is excluded because strchr also finds the list's terminating zero; characters from 0x80
  // up are never refused.
  return c < 0x80 && c != 0 && std::strchr(kRefusedMaskChars, static_cast<int>(c)) != nullptr;
}

UserTypes userTypesOf(const TOptionValues& o) { return UserTypes{o.User1Name, o.User1Mask, o.User2Name, o.User2Mask}; }

UserTypes normaliseUserTypes(UserTypes t) {
  t.Mask1 = t.Mask1.empty() ? "*.*" : applyMaskRule(t.Mask1);
  t.Mask2 = t.Mask2.empty() ? "*.*" : applyMaskRule(t.Mask2);
  if (t.Name1.empty()) t.Name1 = "ﾕｰｻﾞ定義1";
  if (t.Name2.empty()) t.Name2 = "ﾕｰｻﾞ定義2";
  return t;
}

void storeUserTypes(const UserTypes& t, TOptionValues& o) {
  o.User1Name = t.Name1;
  o.User1Mask = t.Mask1;
  o.User2Name = t.Name2;
  o.User2Mask = t.Mask2;
}

}  // namespace config

#pragma once
// A key of a profile file bound to the member of a record that holds its value: a text, a "1"/"0"
// boolean or a decimal integer. Tables of them read and write the records.
#include <string>

#include "config/ini_file.h"

namespace config {

template <class T>
struct IniKey {
  const char* section;
  const char* key;
  std::string T::*text = nullptr;
  bool T::*flag = nullptr;
  int T::*number = nullptr;
};

// The member's value as the file holds it.
template <class T>
std::string keyValue(const IniKey<T>& k, const T& v) {
  if (k.text) return v.*k.text;
  if (k.flag) return v.*k.flag ? "1" : "0";
  return std::to_string(v.*k.number);
}

// The key's member from one record into another.
template <class T>
void copyKey(const IniKey<T>& k, const T& from, T& to) {
  if (k.text) to.*k.text = from.*k.text;
  else if (k.flag) to.*k.flag = from.*k.flag;
  else to.*k.number = from.*k.number;
}

// The key's value into v's member, def's member when the file lacks it or it is no number.
template <class T>
void readKey(const IniFile& ini, const std::string& section, const IniKey<T>& k, T& v, const T& def) {
  if (k.text) v.*k.text = ini.readString(section, k.key, def.*k.text);
  else if (k.flag) v.*k.flag = ini.readBool(section, k.key, def.*k.flag);
  else v.*k.number = ini.readInteger(section, k.key, def.*k.number);
}

// Writes the member's value. With shown (the record as this instance read it or last wrote it)
// only a value that differs from there: another instance's value of a key that this one did not
// change stays, and a key that the file lacks is filled in. True when the value was written.
template <class T>
bool writeKey(IniFile& ini, const std::string& section, const IniKey<T>& k, const T& v, const T* shown) {
  const std::string value = keyValue(k, v);
  if (shown && value == keyValue(k, *shown)) {
    ini.writeStringIfMissing(section, k.key, value);
    return false;
  }
  ini.writeString(section, k.key, value);
  return true;
}

}  // namespace config

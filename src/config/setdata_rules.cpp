/*
 * Implements the dialog's rules that need no window: the wait-time parse, the values a reader or
 * punch forces, the save, the key filters and the test mail's texts. saveSetdata takes the setting
 * by value, applies applyDeviceValues to that copy and hands it to writeCommSetting, so the
 * caller's setting is left unchanged.
 */
#include "config/setdata_rules.h"

#include <climits>
#include <cstdio>

#include "config/ini_file.h"
#include "util/cp932.h"
#include "util/program_folder.h"

namespace config {

WaitTimeCheck parseWaitTime(const std::string& text, int& ms) {
  if (text.empty()) return WaitTimeCheck::Empty;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return WaitTimeCheck::Invalid;
    v = v * 10 + (c - '0');
    // v is a long long checked after each digit, so v * 10 + 9 cannot overflow; "2147483648" gives
    // Invalid, and "007" gives 7. ms is written only on Ok.
    if (v > INT_MAX) return WaitTimeCheck::Invalid;
  }
  ms = static_cast<int>(v);
  return WaitTimeCheck::Ok;
}

void applyDeviceValues(TCommSetting& s) {
  // Receive and send are decided on their own: each either takes its device's forced values or
  // sets the single field of its else branch.
  if (s.ReadSpeed == kDeviceSpeed) {
    s.ReadCode = 0;
    s.ReadStopBits = 1;
    s.ReadPrefixChange = 0;
    s.ReadSpaces = 1;
    s.ReadStartSignal = 0;
    s.ReadBuffer = 3;
    s.ReadLineEnd = 0;
  } else {
    s.ReadPunchSignal = 1;
  }
  if (s.SendSpeed == kDeviceSpeed) {
    s.SendStartSignal = 1;
    s.SendBuffer = 0;
  } else {
    s.SendFeed = 0;
  }
}

bool saveSetdata(const std::string& settingPath, int n, TCommSetting set, bool fontBoxTicked, TCommSetting* shown,
                 std::string* error) {
  applyDeviceValues(set);
  return writeCommSetting(settingPath, n, set, fontBoxTicked, shown, error);
}

bool isWaitTimeKey(char32_t c) { return c >= U'0' && c <= U'9'; }

bool isSwitchKey(char32_t c) { return c == U'Y' || c == U'N' || c == U'y' || c == U'n'; }

bool isRefusedFolderKey(char32_t c) {
  // The literal's array ends in a 0, which the r != 0 test keeps from refusing a NUL key.
  for (char32_t r : U",;*?<>|")
    if (r != 0 && c == r) return true;
  return false;
}

std::string readSetdataDirPath(const std::string& iniPath) {
  IniFile ini(iniPath);
  // The home folder is used when the key is absent; the value is then cut to 199 bytes.
  return limitStoredValue(ini.readString("SetdataPos", "DirPath", homeFolder()), 199);
}

std::string missingCharacterText(const std::string& field, const std::string& characters) {
  return "この文字は" + field + "に使えません｡\n" + characters + "\n(Shift-JISで表せない文字です)";
}

bool isTestMailAddress(const std::string& address) {
  // The mail goes out in code page 932: a character it lacks would turn the address into another.
  return address.find('@') != std::string::npos && cp932::missingCharacters(address).empty();
}

std::string testMailBody(const std::tm& t) {
  char buf[64];
  // The hour has no zero padding; the date and the minutes and seconds do.
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return std::string(buf) + "\nﾃｽﾄ送信";
}

std::string testMailResultText(mail::Result r) {
  switch (r) {
    case mail::Result::Sent:
      return "ﾃｽﾄﾒｰﾙを送信しました｡";
    case mail::Result::RefusedHeader:
      return "ﾃｽﾄﾒｰﾙを送信できません｡\nﾒｰﾙｱﾄﾞﾚｽと件名を確認して下さい｡";
    case mail::Result::StartFailed:
      return "ﾃｽﾄﾒｰﾙを送信できません｡\nﾒｰﾙ送信ﾌﾟﾛｸﾞﾗﾑ(sendmail)を起動できません｡";
    case mail::Result::WriteFailed:
    // These results, and any value outside the cases, fall through to the error text below.
    case mail::Result::ProgramFailed:
      break;
  }
  return "ﾃｽﾄﾒｰﾙを送信できません｡\nﾒｰﾙ送信ﾌﾟﾛｸﾞﾗﾑ(sendmail)がｴﾗｰを返しました｡";
}

}  // namespace config

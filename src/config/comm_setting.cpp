#include "config/comm_setting.h"

#include "util/program_folder.h"

std::array<TCommSetting, 13> CommSettings;
int CurrentSetNo = 1;

namespace config {

int validSetNo(int n) { return n >= 1 && n <= kSetCount ? n : 1; }

TCommSetting& currentCommSetting() { return CommSettings[static_cast<size_t>(validSetNo(CurrentSetNo))]; }

std::string defaultSetName(int n) {
  if (n == 11) return "OSP専用_NO.1";
  if (n == 12) return "OSP専用_NO.2";
  return "設定" + std::to_string(n);
}

TCommSetting defaultCommSetting(int n) {
  TCommSetting s;
  s.Name = defaultSetName(n);
  return s;
}

std::string settingIniPath() { return programFolder() + "/Setting.ini"; }

std::string readSection(int n) { return "Read" + std::to_string(n); }
std::string sendSection(int n) { return "Send" + std::to_string(n); }
std::string settingSection(int n) { return "Setting" + std::to_string(n); }

}  // namespace config

#include "config/main_ini.h"

#include "config/ini_file.h"
#include "util/program_folder.h"

std::string IniPath;

namespace config {

namespace {

// [Options] switches in the order they are read and written; op11 and op18 are the booleans.
struct SwitchKey {
  const char* key;
  std::string TOptionValues::*text;
  bool TOptionValues::*flag;
};

const SwitchKey kOptionKeys[] = {
    {"op1", &TOptionValues::SelectSend, nullptr},
    {"op2", &TOptionValues::SplitReceived, nullptr},
    {"op3", &TOptionValues::ShowMetres, nullptr},
    {"Power_Off", &TOptionValues::PowerOff, nullptr},
    {"op4", &TOptionValues::NoSpaceSend, nullptr},
    {"op5", &TOptionValues::DtrAlwaysOn, nullptr},
    {"op6", &TOptionValues::AutoPortSwitch, nullptr},
    {"op7", &TOptionValues::SendAfterComment, nullptr},
    {"op9", &TOptionValues::IgnoreNcStop, nullptr},
    {"op10", &TOptionValues::KeepAbortedReceive, nullptr},
    {"op11", nullptr, &TOptionValues::StepSend},
    {"op12", &TOptionValues::PunchEndSignal, nullptr},
    {"op13", &TOptionValues::NoLineCheck, nullptr},
    {"op14", &TOptionValues::UseDsr, nullptr},
    {"op15", &TOptionValues::DncM02AsM99, nullptr},
    {"op17", &TOptionValues::NoStartLineEnd, nullptr},
    {"op18", nullptr, &TOptionValues::NoAutoIndex},
    {"op19", &TOptionValues::F1Completion, nullptr},
    {"op20", &TOptionValues::FDecimalItem, nullptr},
    {"op21", &TOptionValues::SeqNumberItem, nullptr},
    {"op22", &TOptionValues::TitleFileNameOnly, nullptr},
};

const char* const kRecentKeys[] = {"File1", "File2", "File3", "File4", "File5"};

}  // namespace

std::string mainIniPath() { return programFile(".INI"); }

MainIniValues defaultMainIniValues() {
  MainIniValues v;
  v.DataFolder = homeFolder();
  return v;
}

MainIniValues readMainIni(const std::string& path) {
  const MainIniValues d = defaultMainIniValues();
  MainIniValues v = d;
  IniFile ini(path);

  v.Window.Left = ini.readInteger("Main", "Left", d.Window.Left);
  v.Window.Top = ini.readInteger("Main", "Top", d.Window.Top);
  v.Window.Width = ini.readInteger("Main", "Width", d.Window.Width);
  v.Window.Height = ini.readInteger("Main", "Height", d.Window.Height);

  v.RecentFiles.clear();
  for (const char* key : kRecentKeys) v.RecentFiles.push_back(ini.readString("Recent File List", key, ""));

  v.DataFolder = ini.readString("Setting", "DirPath", d.DataFolder);
  v.SetNo = validSetNo(ini.readInteger("Setting", "SetNo", d.SetNo));
  v.Options.Dc3Is93 = ini.readString("Setting", "DC3(0X93)", d.Options.Dc3Is93);

  for (const SwitchKey& k : kOptionKeys) {
    if (k.text) v.Options.*k.text = ini.readString("Options", k.key, d.Options.*k.text);
    else v.Options.*k.flag = ini.readBool("Options", k.key, d.Options.*k.flag);
  }

  v.Options.FilterIndex = ini.readInteger("Setting", "Mask_No", d.Options.FilterIndex);
  v.Options.User1Name = ini.readString("Setting", "User1_Name", d.Options.User1Name);
  v.Options.User1Mask = ini.readString("Setting", "User1_Mask", d.Options.User1Mask);
  v.Options.User2Name = ini.readString("Setting", "User2_Name", d.Options.User2Name);
  v.Options.User2Mask = ini.readString("Setting", "User2_Mask", d.Options.User2Mask);
  v.Options.ExcludedPort1 = ini.readString("Setting", "ModemePort1", d.Options.ExcludedPort1);
  v.Options.ExcludedPort2 = ini.readString("Setting", "ModemePort2", d.Options.ExcludedPort2);

  v.Print.PrintFullPath = ini.readBool("Print", "FullPath", d.Print.PrintFullPath);
  v.Print.PrintFileName = ini.readBool("Print", "FileName", d.Print.PrintFileName);
  v.Print.PrintPageNo = ini.readBool("Print", "Page", d.Print.PrintPageNo);
  v.Print.PrintLineNo = ini.readBool("Print", "LineNo", d.Print.PrintLineNo);
  v.Print.TopMargin = ini.readInteger("Print", "TopMargin", d.Print.TopMargin);
  v.Print.BottomMargin = ini.readInteger("Print", "BottomMargin", d.Print.BottomMargin);
  v.Print.LeftMargin = ini.readInteger("Print", "LeftMargin", d.Print.LeftMargin);
  v.Print.RightMargin = ini.readInteger("Print", "RightMargin", d.Print.RightMargin);
  return v;
}

bool writeMainIni(const std::string& path, const MainIniValues& v, bool writeWindowBounds, std::string* error) {
  IniFile ini(path);
  if (writeWindowBounds) {
    ini.writeInteger("Main", "Top", v.Window.Top);
    ini.writeInteger("Main", "Left", v.Window.Left);
    ini.writeInteger("Main", "Width", v.Window.Width);
    ini.writeInteger("Main", "Height", v.Window.Height);
  }
  for (size_t i = 0; i < std::size(kRecentKeys); ++i)
    ini.writeString("Recent File List", kRecentKeys[i], i < v.RecentFiles.size() ? v.RecentFiles[i] : std::string());

  ini.writeString("Setting", "DirPath", v.DataFolder);
  ini.writeInteger("Setting", "SetNo", v.SetNo);
  ini.writeString("Setting", "DC3(0X93)", v.Options.Dc3Is93);

  for (const SwitchKey& k : kOptionKeys) {
    if (k.text) ini.writeString("Options", k.key, v.Options.*k.text);
    else ini.writeBool("Options", k.key, v.Options.*k.flag);
  }

  ini.writeInteger("Setting", "Mask_No", v.Options.FilterIndex);
  ini.writeString("Setting", "User1_Name", v.Options.User1Name);
  ini.writeString("Setting", "User1_Mask", v.Options.User1Mask);
  ini.writeString("Setting", "User2_Name", v.Options.User2Name);
  ini.writeString("Setting", "User2_Mask", v.Options.User2Mask);
  ini.writeString("Setting", "ModemePort1", v.Options.ExcludedPort1);
  ini.writeString("Setting", "ModemePort2", v.Options.ExcludedPort2);

  ini.writeBool("Print", "FullPath", v.Print.PrintFullPath);
  ini.writeBool("Print", "FileName", v.Print.PrintFileName);
  ini.writeBool("Print", "Page", v.Print.PrintPageNo);
  ini.writeBool("Print", "LineNo", v.Print.PrintLineNo);
  ini.writeInteger("Print", "TopMargin", v.Print.TopMargin);
  ini.writeInteger("Print", "BottomMargin", v.Print.BottomMargin);
  ini.writeInteger("Print", "LeftMargin", v.Print.LeftMargin);
  ini.writeInteger("Print", "RightMargin", v.Print.RightMargin);
  return ini.flush(error);
}

bool writeAtClose(const std::string& mainIniPath, const std::string& settingPath, const MainIniValues& v,
                  int setNo, const TCommSetting& currentSet, std::string* error) {
  std::string first;
  bool ok = writeMainIni(mainIniPath, v, !currentSet.OwnPosition, &first);
  if (currentSet.OwnPosition) {
    std::string second;
    if (!writeSetPosition(settingPath, validSetNo(setNo), v.Window, &second)) {
      if (ok) first = second;
      ok = false;
    }
  }
  if (!ok && error) *error = first;
  return ok;
}

std::string startTitle(const std::string& madeTitle, int osCode, const std::string& osName) {
  if (osCode == -1) return madeTitle;
  return madeTitle + std::string(10, ' ') + osName;
}

void writeDialogPosition(const std::string& section, int left, int top, const std::string* dirPath) {
  if (IniPath.empty()) return;
  IniFile ini(IniPath);
  ini.writeInteger(section, "Left", left);
  ini.writeInteger(section, "Top", top);
  if (dirPath) ini.writeString(section, "DirPath", *dirPath);
  ini.flush();
}

}  // namespace config

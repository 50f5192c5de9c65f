/*
 * Reads and writes the main INI file through IniFile, with the shared option and print keys bound
 * to their record members by the two key tables, so that reading and writing walk the same keys in
 * the same order. readMainIni starts every value from defaultMainIniValues and takes each key that
 * the file holds. writeMainIni collects all writes and applies them with a single flush. With a
 * MainIniShared copy, it writes a shared value only where this instance changed it, and it updates
 * that copy only after the flush succeeds. writeAtClose joins this with the set's own window
 * position, and writeDialogPosition writes dialog sections through the global IniPath.
 */
#include "config/main_ini.h"

#include "config/ini_file.h"
#include "config/ini_keys.h"
#include "util/program_folder.h"

// Empty until it is set at start; writeDialogPosition writes nothing while it is empty.
std::string IniPath;

namespace config {

namespace {

using O = TOptionValues;
using P = TPrintOptions;

// The shared keys in the order the close handler writes them: DC3(0X93) after [Setting] DirPath and
// SetNo, [Options] (op11 and op18 are booleans), the rest of [Setting], then [Print].
const IniKey<O> kOptionKeys[] = {
    {"Setting", "DC3(0X93)", &O::Dc3Is93},
    {"Options", "op1", &O::SelectSend},
    {"Options", "op2", &O::SplitReceived},
    {"Options", "op3", &O::ShowMetres},
    {"Options", "Power_Off", &O::PowerOff},
    {"Options", "op4", &O::NoSpaceSend},
    {"Options", "op5", &O::DtrAlwaysOn},
    {"Options", "op6", &O::AutoPortSwitch},
    {"Options", "op7", &O::SendAfterComment},
    {"Options", "op9", &O::IgnoreNcStop},
    {"Options", "op10", &O::KeepAbortedReceive},
    {"Options", "op11", nullptr, &O::StepSend},
    {"Options", "op12", &O::PunchEndSignal},
    {"Options", "op13", &O::NoLineCheck},
    {"Options", "op14", &O::UseDsr},
    {"Options", "op15", &O::DncM02AsM99},
    {"Options", "op17", &O::NoStartLineEnd},
    {"Options", "op18", nullptr, &O::NoAutoIndex},
    {"Options", "op19", &O::F1Completion},
    {"Options", "op20", &O::FDecimalItem},
    {"Options", "op21", &O::SeqNumberItem},
    {"Options", "op22", &O::TitleFileNameOnly},
    {"Setting", "Mask_No", nullptr, nullptr, &O::FilterIndex},
    {"Setting", "User1_Name", &O::User1Name},
    {"Setting", "User1_Mask", &O::User1Mask},
    {"Setting", "User2_Name", &O::User2Name},
    {"Setting", "User2_Mask", &O::User2Mask},
    {"Setting", "ModemePort1", &O::ExcludedPort1},
    {"Setting", "ModemePort2", &O::ExcludedPort2},
};

// Each entry's place in its braces picks its kind: the third slot is a text member, the fourth a
// "1"/"0" boolean and the fifth a decimal integer, so these rows fill the unused slots with
// nullptr.
const IniKey<P> kPrintKeys[] = {
    {"Print", "FullPath", nullptr, &P::PrintFullPath},
    {"Print", "FileName", nullptr, &P::PrintFileName},
    {"Print", "Page", nullptr, &P::PrintPageNo},
    {"Print", "LineNo", nullptr, &P::PrintLineNo},
    {"Print", "TopMargin", nullptr, nullptr, &P::TopMargin},
    {"Print", "BottomMargin", nullptr, nullptr, &P::BottomMargin},
    {"Print", "LeftMargin", nullptr, nullptr, &P::LeftMargin},
    {"Print", "RightMargin", nullptr, nullptr, &P::RightMargin},
};

// The five recent-file keys; reading always yields five entries, and writing always writes all
// five keys.
const char* const kRecentKeys[] = {"File1", "File2", "File3", "File4", "File5"};

}  // namespace

std::string mainIniPath() { return programFile(".INI"); }

MainIniValues defaultMainIniValues() {
  MainIniValues v;
  // The home folder is looked up on each call, not once at start.
  v.DataFolder = homeFolder();
  return v;
}

MainIniValues readMainIni(const std::string& path) {
  // The defaults are kept apart from v, so each key falls back to its own default even after other
  // keys have been read into v.
  const MainIniValues d = defaultMainIniValues();
  MainIniValues v = d;
  IniFile ini(path);

  v.Window.Left = ini.readInteger("Main", "Left", d.Window.Left);
  v.Window.Top = ini.readInteger("Main", "Top", d.Window.Top);
  v.Window.Width = ini.readInteger("Main", "Width", d.Window.Width);
  v.Window.Height = ini.readInteger("Main", "Height", d.Window.Height);

  // MainIniValues already starts with five empty entries; without the clear, the loop below would
  // leave ten.
  v.RecentFiles.clear();
  // Paths are the bytes of the file system, UTF-8 or not.
  for (const char* key : kRecentKeys) v.RecentFiles.push_back(ini.readPath("Recent File List", key, ""));

  v.DataFolder = ini.readPath("Setting", "DirPath", d.DataFolder);
  // The set number from the file goes through validSetNo before it is kept.
  v.SetNo = validSetNo(ini.readInteger("Setting", "SetNo", d.SetNo));
  // readKey takes the member of d.Options as the fallback, so a missing key or a non-numeric
  // integer gives that option's default.
  for (const IniKey<O>& k : kOptionKeys) readKey(ini, k.section, k, v.Options, d.Options);
  for (const IniKey<P>& k : kPrintKeys) readKey(ini, k.section, k, v.Print, d.Print);
  return v;
}

MainIniShared MainIniStored;

bool writeMainIni(const std::string& path, const MainIniValues& v, bool writeWindowBounds, MainIniShared* stored,
                  std::string* error) {
  IniFile ini(path);
  if (writeWindowBounds) {
    ini.writeInteger("Main", "Top", v.Window.Top);
    ini.writeInteger("Main", "Left", v.Window.Left);
    ini.writeInteger("Main", "Width", v.Window.Width);
    ini.writeInteger("Main", "Height", v.Window.Height);
  }
  // Entries past the fifth are ignored, and a missing entry is written as an empty value, so the
  // key stays in the file.
  for (size_t i = 0; i < std::size(kRecentKeys); ++i)
    ini.writePath("Recent File List", kRecentKeys[i], i < v.RecentFiles.size() ? v.RecentFiles[i] : std::string());
  ini.writePath("Setting", "DirPath", v.DataFolder);
  ini.writeInteger("Setting", "SetNo", v.SetNo);
  // When stored is given, a value equal to its copy only fills in a missing key, so another
  // instance's value for that key survives.
  for (const IniKey<O>& k : kOptionKeys) writeKey(ini, k.section, k, v.Options, stored ? &stored->Options : nullptr);
  for (const IniKey<P>& k : kPrintKeys) writeKey(ini, k.section, k, v.Print, stored ? &stored->Print : nullptr);
  // On failure stored keeps its old copy, so a later attempt still compares against what was last
  // actually written.
  if (!ini.flush(error)) return false;
  if (stored) *stored = MainIniShared{v.Options, v.Print};
  return true;
}

void followMainIni(const std::string& path, const std::vector<std::string TOptionValues::*>& members,
                   TOptionValues& memory, TOptionValues& stored) {
  // The whole file is read again, and only the listed members are used. Example: stored "N",
  // memory "N", file "Y" gives memory "Y"; memory "Y" (changed here), stored "N", file "N" leaves
  // memory "Y" and sets stored to "N".
  const TOptionValues file = readMainIni(path).Options;
  for (std::string TOptionValues::*m : members) {
    if (memory.*m == stored.*m) memory.*m = file.*m;
    stored.*m = file.*m;
  }
}

bool writeAtClose(const std::string& mainIniPath, const std::string& settingPath, const MainIniValues& v,
                  int setNo, const TCommSetting& currentSet, MainIniShared* stored, std::string* error) {
  std::string first;
  // When the set keeps its own position, [Main] is left as it is, and the position goes to the
  // setting file below instead.
  bool ok = writeMainIni(mainIniPath, v, !currentSet.OwnPosition, stored, &first);
  if (currentSet.OwnPosition) {
    std::string second;
    if (!writeSetPosition(settingPath, validSetNo(setNo), v.Window, &second)) {
      // If the main file already failed, its reason is kept, so *error always reports the first
      // failure.
      if (ok) first = second;
      ok = false;
    }
  }
  if (!ok && error) *error = first;
  return ok;
}

std::string startTitle(const std::string& madeTitle, int osCode, const std::string& osName) {
  // An osCode of -1 leaves the title without the system name.
  if (osCode == -1) return madeTitle;
  return madeTitle + std::string(10, ' ') + osName;
}

void writeDialogPosition(const std::string& section, int left, int top, const std::string* dirPath) {
  if (IniPath.empty()) return;
  // Each call reads the file afresh and flushes only these keys, so other keys written by others
  // stay.
  IniFile ini(IniPath);
  ini.writeInteger(section, "Left", left);
  ini.writeInteger(section, "Top", top);
  if (dirPath) ini.writeString(section, "DirPath", *dirPath);
  ini.flush();
}

}  // namespace config

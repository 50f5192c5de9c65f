/*
 * Holds the twelve communication-setting sets in a global table indexed by set number, and reads
 * and writes them through one table of keys. Each key carries its section stem, its name and a
 * member pointer, and reading adds the set number to the stem. A read falls back to the defaults
 * of a new set n. A write can compare against what the dialog showed, so it writes only the
 * changed keys and updates that copy after a successful flush. Window bounds come either from the
 * set's own keys or from the main INI file, and only the top and left edges are then pulled into
 * the work area.
 */
#include "config/comm_setting.h"

#include <vector>

#include "config/ini_file.h"
#include "config/ini_keys.h"
#include "util/program_folder.h"

std::array<TCommSetting, 13> CommSettings;
int CurrentSetNo = 1;

namespace config {

namespace {

// A missing name key gives the set's default name, so sets 11 and 12 read back with their own
// names rather than the plain numbered name.
std::string readName(const IniFile& ini, int n) {
  return ini.readString(settingSection(n), "Name", defaultSetName(n));
}

using S = TCommSetting;

// A key of a set, its section named without the set's number. Font and Place keys are written only
// with the font box ticked; Place keys hold the main window's bounds.
struct SetKey {
  // IniKey takes a string, a bool and an int member pointer in that order; the builders below
  // leave the unused slots null.
  IniKey<S> key;
  // Font keys are written only with the font box ticked, and Place keys are then also compared
  // against no base, so they are always written.
  enum Group { Always, Font, Place } group = Always;
};

SetKey text(const char* section, const char* key, std::string S::*m, SetKey::Group g = SetKey::Always) {
  return {{section, key, m}, g};
}
SetKey number(const char* section, const char* key, int S::*m, SetKey::Group g = SetKey::Always) {
  return {{section, key, nullptr, nullptr, m}, g};
}
// Unlike text and number, flag has no default group; both flags in the table are passed the Font
// group.
SetKey flag(const char* section, const char* key, bool S::*m, SetKey::Group g) {
  return {{section, key, nullptr, m}, g};
}

// In the order a save writes them.
const SetKey kSetKeys[] = {
    text("Setting", "Name", &S::Name),
    text("Setting", "Mail_Flg", &S::MailNotify),
    text("Setting", "Mail_Address", &S::MailAddress),
    text("Setting", "Mail_Subject", &S::MailSubject),
    text("Setting", "DirPath_Sub", &S::Folder),
    flag("Setting", "Font Chg", &S::OwnFont, SetKey::Font),
    text("Setting", "Font Name", &S::FontName, SetKey::Font),
    number("Setting", "Font Size", &S::FontSize, SetKey::Font),
    number("Setting", "Font Color", &S::FontColor, SetKey::Font),
    number("Setting", "Screen Color", &S::ScreenColor, SetKey::Font),
    flag("Setting", "Pos Chg", &S::OwnPosition, SetKey::Font),
    number("Setting", "Pos Top", &S::PosTop, SetKey::Place),
    number("Setting", "Pos Left", &S::PosLeft, SetKey::Place),
    number("Setting", "Pos Height", &S::PosHeight, SetKey::Place),
    number("Setting", "Pos Width", &S::PosWidth, SetKey::Place),
    number("Read", "Speed", &S::ReadSpeed),
    number("Read", "Code", &S::ReadCode),
    number("Read", "STbit", &S::ReadStopBits),
    text("Read", "Port", &S::ReadPort),
    number("Read", "Change", &S::ReadPrefixChange),
    number("Read", "Word", &S::ReadSpaces),
    number("Read", "Signal", &S::ReadStartSignal),
    number("Read", "RSignal", &S::ReadPunchSignal),
    number("Read", "Buff", &S::ReadBuffer),
    number("Read", "EndCode", &S::ReadLineEnd),
    number("Read", "Control", &S::ReadFlowControl),
    number("Read", "S&E_Char", &S::ReadPercent),
    number("Send", "Speed", &S::SendSpeed),
    number("Send", "Code", &S::SendCode),
    number("Send", "STbit", &S::SendStopBits),
    text("Send", "Port", &S::SendPort),
    number("Send", "Signal", &S::SendStartSignal),
    number("Send", "StartChar", &S::SendStartChar),
    number("Send", "EndChar", &S::SendEndChar),
    number("Send", "Feed", &S::SendFeed),
    number("Send", "Buff", &S::SendBuffer),
    number("Send", "InvTime", &S::SendWaitMs),
    number("Send", "Control", &S::SendFlowControl),
    number("Send", "Chk Count", &S::SendCheckCount),
    number("Send", "CRLF_Type", &S::SendLineEnd),
    number("Send", "DNC_Send", &S::SendDnc),
    text("Send", "SendMsg", &S::SendSkipText),
    text("Send", "F_non", &S::SendNoFDecimal),
    text("Send", "N_non", &S::SendNoSeqNumber),
    number("Send", "Parity", &S::SendParity),
    number("Send", "DataLength", &S::SendDataBits),
    number("Read", "Parity", &S::ReadParity),
    number("Read", "DataLength", &S::ReadDataBits),
};

// Every key of set n, each missing or unreadable one as a new set n has it.
void readSetKeys(const IniFile& ini, int n, TCommSetting& s) {
  // Defaults are taken per set so that a missing Name falls back to that set's own default name.
  const TCommSetting d = defaultCommSetting(n);
  // The section comes from the key's stem plus n, e.g. stem "Read" with n 3 gives "Read3"; the
  // table covers each member of TCommSetting.
  for (const SetKey& k : kSetKeys) readKey(ini, k.key.section + std::to_string(n), k.key, s, d);
  // A code that is none of the list (an edited file) sends as ISO, as one that is no number does.
  if (s.SendCode < 0 || s.SendCode >= kSendCodeCount) s.SendCode = d.SendCode;
}

// Position keys live in "Setting" + n, the same section the table uses for them.
void writePosition(IniFile& ini, int n, const TWindowBounds& b) {
  const std::string g = settingSection(n);
  ini.writeInteger(g, "Pos Top", b.Top);
  ini.writeInteger(g, "Pos Left", b.Left);
  ini.writeInteger(g, "Pos Height", b.Height);
  ini.writeInteger(g, "Pos Width", b.Width);
}

}  // namespace

// For example 0 and 13 both give 1, so a bad stored number never indexes outside CommSettings.
int validSetNo(int n) { return n >= 1 && n <= kSetCount ? n : 1; }

// The set number is the array index itself because entry 0 is left unused.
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

// Fills a fresh TCommSetting and leaves the global CommSettings untouched.
TCommSetting readCommSetting(const std::string& settingPath, int n) {
  n = validSetNo(n);
  IniFile ini(settingPath);
  TCommSetting s;
  readSetKeys(ini, n, s);
  return s;
}

std::array<std::string, kSetCount> readSetNames(const std::string& settingPath) {
  IniFile ini(settingPath);
  std::array<std::string, kSetCount> names;
  // Set i goes to index i - 1, so names[0] is set 1.
  for (int i = 1; i <= kSetCount; ++i) names[static_cast<size_t>(i - 1)] = readName(ini, i);
  return names;
}

bool writeCommSetting(const std::string& settingPath, int n, const TCommSetting& set, bool writeFontAndPosition,
                      TCommSetting* shown, std::string* error) {
  n = validSetNo(n);
  TCommSetting s = set;
  // Writing the font group always stores "Font Chg" as ticked, whatever the passed set says.
  if (writeFontAndPosition) s.OwnFont = true;
  IniFile ini(settingPath);
  // The keys that were written are only remembered here; shown is changed after the flush
  // succeeds, so a failed write leaves it as the dialog showed it.
  std::vector<const IniKey<TCommSetting>*> written;
  for (const SetKey& k : kSetKeys) {
    // Without writeFontAndPosition, both the Font and the Place groups are skipped.
    if (k.group != SetKey::Always && !writeFontAndPosition) continue;
    // The window's place now is this instance's own, like the place that its close stores.
    const TCommSetting* base = k.group == SetKey::Place ? nullptr : shown;
    // writeKey reports whether it wrote the key; only those keys are later copied into shown.
    if (writeKey(ini, k.key.section + std::to_string(n), k.key, s, base)) written.push_back(&k.key);
  }
  // On failure nothing is copied into shown and the error text comes from the flush.
  if (!ini.flush(error)) return false;
  if (shown)
    for (const IniKey<TCommSetting>* k : written) copyKey(*k, s, *shown);
  return true;
}

bool writeSetPosition(const std::string& settingPath, int n, const TWindowBounds& bounds, std::string* error) {
  IniFile ini(settingPath);
  writePosition(ini, validSetNo(n), bounds);
  return ini.flush(error);
}

SetLook lookOf(const TCommSetting& set) {
  return SetLook{set.FontName, set.FontSize, set.FontColor, set.ScreenColor};
}

LoadedSet loadCommSetting(const std::string& settingPath, int n) {
  n = validSetNo(n);
  IniFile ini(settingPath);
  // Writes into the global entry in place; every member is overwritten, each missing key with its
  // default.
  TCommSetting& s = CommSettings[static_cast<size_t>(n)];
  readSetKeys(ini, n, s);
  LoadedSet out;
  out.SetNo = n;
  // The names of all twelve sets are re-read, set n's included, so the menu shows names that
  // another instance may have saved.
  for (int i = 1; i <= kSetCount; ++i) {
    std::string name = readName(ini, i);
    CommSettings[static_cast<size_t>(i)].Name = name;
    out.MenuCaptions[static_cast<size_t>(i - 1)] = std::move(name);
  }
  out.SetMenuCaption = "通信設定切換(" + s.Name + ")";
  out.Look = lookOf(s);
  return out;
}

// Bytes from low to high are red, green and blue, e.g. 65280 (0x00FF00) gives r 0, g 255, b 0; the
// top byte is dropped.
Rgb colorRefToRgb(int colorRef) {
  auto v = static_cast<unsigned>(colorRef);
  return Rgb{static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF)};
}

// Each part is masked to one byte, e.g. r 300 is stored as 44.
int rgbToColorRef(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

TWindowBounds windowBoundsForSet(const TCommSetting& set, const std::string& mainIniPath, const TWindowBounds& saved) {
  // A set that keeps its own position ignores the main INI file and the saved bounds entirely.
  if (set.OwnPosition) return TWindowBounds{set.PosTop, set.PosLeft, set.PosHeight, set.PosWidth};
  IniFile ini(mainIniPath);
  TWindowBounds b;
  // Missing keys fall back to the saved bounds, shifted by 20 for the left and top edges.
  b.Left = ini.readInteger("Main", "Left", offsetBy(saved.Left, 20));
  b.Top = ini.readInteger("Main", "Top", offsetBy(saved.Top, 20));
  b.Width = ini.readInteger("Main", "Width", saved.Width);
  b.Height = ini.readInteger("Main", "Height", saved.Height);
  return b;
}

TWindowBounds keepInWorkArea(TWindowBounds b, const WorkArea& w) {
  // Wide arithmetic: stored sizes come from an editable file.
  long long top = b.Top, left = b.Left;
  // With top 0, bottom 1040 and height 626, a top of 500 exceeds 414 and becomes 0; a window
  // taller than the area always goes to the area's top.
  if (top < w.Top || top > static_cast<long long>(w.Bottom) - b.Height) b.Top = w.Top;
  // Same rule horizontally, with the width against the right edge.
  if (left < w.Left || left > static_cast<long long>(w.Right) - b.Width) b.Left = w.Left;
  return b;
}

TWindowBounds placeWindowForSet(const TCommSetting& set, const std::string& mainIniPath, const TWindowBounds& saved,
                                const WorkArea& workArea) {
  return keepInWorkArea(windowBoundsForSet(set, mainIniPath, saved), workArea);
}

bool storeBoundsForSet(const std::string& settingPath, const std::string& mainIniPath, int setNo,
                       const TCommSetting& set, const TWindowBounds& window, std::string* error) {
  // The set's own keys go to Setting.ini; the main INI file is left alone in that case.
  if (set.OwnPosition) return writeSetPosition(settingPath, setNo, window, error);
  IniFile ini(mainIniPath);
  ini.writeInteger("Main", "Top", window.Top);
  ini.writeInteger("Main", "Left", window.Left);
  ini.writeInteger("Main", "Width", window.Width);
  ini.writeInteger("Main", "Height", window.Height);
  return ini.flush(error);
}

}  // namespace config

#include "config/comm_setting.h"

#include "config/ini_file.h"
#include "util/program_folder.h"

std::array<TCommSetting, 13> CommSettings;
int CurrentSetNo = 1;

namespace config {

namespace {

void readReceiveAndSend(const IniFile& ini, int n, TCommSetting& s) {
  const TCommSetting d;
  const std::string r = readSection(n), w = sendSection(n);
  s.ReadSpeed = ini.readInteger(r, "Speed", d.ReadSpeed);
  s.ReadCode = ini.readInteger(r, "Code", d.ReadCode);
  s.ReadStopBits = ini.readInteger(r, "STbit", d.ReadStopBits);
  s.ReadPort = ini.readString(r, "Port", d.ReadPort);
  s.ReadPrefixChange = ini.readInteger(r, "Change", d.ReadPrefixChange);
  s.ReadSpaces = ini.readInteger(r, "Word", d.ReadSpaces);
  s.ReadStartSignal = ini.readInteger(r, "Signal", d.ReadStartSignal);
  s.ReadPunchSignal = ini.readInteger(r, "RSignal", d.ReadPunchSignal);
  s.ReadBuffer = ini.readInteger(r, "Buff", d.ReadBuffer);
  s.ReadLineEnd = ini.readInteger(r, "EndCode", d.ReadLineEnd);
  s.ReadFlowControl = ini.readInteger(r, "Control", d.ReadFlowControl);
  s.ReadPercent = ini.readInteger(r, "S&E_Char", d.ReadPercent);

  s.SendSpeed = ini.readInteger(w, "Speed", d.SendSpeed);
  s.SendCode = ini.readInteger(w, "Code", d.SendCode);
  // A code that is none of the list (an edited file) sends as ISO, as one that is no number does.
  if (s.SendCode < 0 || s.SendCode >= kSendCodeCount) s.SendCode = d.SendCode;
  s.SendStopBits = ini.readInteger(w, "STbit", d.SendStopBits);
  s.SendPort = ini.readString(w, "Port", d.SendPort);
  s.SendStartSignal = ini.readInteger(w, "Signal", d.SendStartSignal);
  s.SendStartChar = ini.readInteger(w, "StartChar", d.SendStartChar);
  s.SendEndChar = ini.readInteger(w, "EndChar", d.SendEndChar);
  s.SendFeed = ini.readInteger(w, "Feed", d.SendFeed);
  s.SendBuffer = ini.readInteger(w, "Buff", d.SendBuffer);
  s.SendWaitMs = ini.readInteger(w, "InvTime", d.SendWaitMs);
  s.SendFlowControl = ini.readInteger(w, "Control", d.SendFlowControl);
  s.SendCheckCount = ini.readInteger(w, "Chk Count", d.SendCheckCount);
  s.SendLineEnd = ini.readInteger(w, "CRLF_Type", d.SendLineEnd);
  s.SendDnc = ini.readInteger(w, "DNC_Send", d.SendDnc);
  s.SendSkipText = ini.readString(w, "SendMsg", d.SendSkipText);
  s.SendNoFDecimal = ini.readString(w, "F_non", d.SendNoFDecimal);
  s.SendNoSeqNumber = ini.readString(w, "N_non", d.SendNoSeqNumber);
  s.SendParity = ini.readInteger(w, "Parity", d.SendParity);
  s.SendDataBits = ini.readInteger(w, "DataLength", d.SendDataBits);

  s.ReadParity = ini.readInteger(r, "Parity", d.ReadParity);
  s.ReadDataBits = ini.readInteger(r, "DataLength", d.ReadDataBits);
}

std::string readName(const IniFile& ini, int n) {
  return ini.readString(settingSection(n), "Name", defaultSetName(n));
}

void readSettingRest(const IniFile& ini, int n, TCommSetting& s) {
  const TCommSetting d;
  const std::string g = settingSection(n);
  s.MailNotify = ini.readString(g, "Mail_Flg", d.MailNotify);
  s.MailAddress = ini.readString(g, "Mail_Address", d.MailAddress);
  s.MailSubject = ini.readString(g, "Mail_Subject", d.MailSubject);
  s.Folder = ini.readString(g, "DirPath_Sub", d.Folder);
  s.OwnFont = ini.readBool(g, "Font Chg", d.OwnFont);
  s.FontName = ini.readString(g, "Font Name", d.FontName);
  s.FontSize = ini.readInteger(g, "Font Size", d.FontSize);
  s.FontColor = ini.readInteger(g, "Font Color", d.FontColor);
  s.ScreenColor = ini.readInteger(g, "Screen Color", d.ScreenColor);
  s.OwnPosition = ini.readBool(g, "Pos Chg", d.OwnPosition);
  s.PosTop = ini.readInteger(g, "Pos Top", d.PosTop);
  s.PosLeft = ini.readInteger(g, "Pos Left", d.PosLeft);
  s.PosHeight = ini.readInteger(g, "Pos Height", d.PosHeight);
  s.PosWidth = ini.readInteger(g, "Pos Width", d.PosWidth);
}

void writePosition(IniFile& ini, int n, const TWindowBounds& b) {
  const std::string g = settingSection(n);
  ini.writeInteger(g, "Pos Top", b.Top);
  ini.writeInteger(g, "Pos Left", b.Left);
  ini.writeInteger(g, "Pos Height", b.Height);
  ini.writeInteger(g, "Pos Width", b.Width);
}

}  // namespace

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

TCommSetting readCommSetting(const std::string& settingPath, int n) {
  n = validSetNo(n);
  IniFile ini(settingPath);
  TCommSetting s;
  readReceiveAndSend(ini, n, s);
  s.Name = readName(ini, n);
  readSettingRest(ini, n, s);
  return s;
}

std::array<std::string, kSetCount> readSetNames(const std::string& settingPath) {
  IniFile ini(settingPath);
  std::array<std::string, kSetCount> names;
  for (int i = 1; i <= kSetCount; ++i) names[static_cast<size_t>(i - 1)] = readName(ini, i);
  return names;
}

bool writeCommSetting(const std::string& settingPath, int n, const TCommSetting& s, bool writeFontAndPosition,
                      std::string* error) {
  n = validSetNo(n);
  IniFile ini(settingPath);
  const std::string g = settingSection(n), r = readSection(n), w = sendSection(n);
  ini.writeString(g, "Name", s.Name);
  ini.writeString(g, "Mail_Flg", s.MailNotify);
  ini.writeString(g, "Mail_Address", s.MailAddress);
  ini.writeString(g, "Mail_Subject", s.MailSubject);
  ini.writeString(g, "DirPath_Sub", s.Folder);
  if (writeFontAndPosition) {
    ini.writeBool(g, "Font Chg", true);
    ini.writeString(g, "Font Name", s.FontName);
    ini.writeInteger(g, "Font Size", s.FontSize);
    ini.writeInteger(g, "Font Color", s.FontColor);
    ini.writeInteger(g, "Screen Color", s.ScreenColor);
    ini.writeBool(g, "Pos Chg", s.OwnPosition);
    writePosition(ini, n, TWindowBounds{s.PosTop, s.PosLeft, s.PosHeight, s.PosWidth});
  }

  ini.writeInteger(r, "Speed", s.ReadSpeed);
  ini.writeInteger(r, "Code", s.ReadCode);
  ini.writeInteger(r, "STbit", s.ReadStopBits);
  ini.writeString(r, "Port", s.ReadPort);
  ini.writeInteger(r, "Change", s.ReadPrefixChange);
  ini.writeInteger(r, "Word", s.ReadSpaces);
  ini.writeInteger(r, "Signal", s.ReadStartSignal);
  ini.writeInteger(r, "RSignal", s.ReadPunchSignal);
  ini.writeInteger(r, "Buff", s.ReadBuffer);
  ini.writeInteger(r, "EndCode", s.ReadLineEnd);
  ini.writeInteger(r, "Control", s.ReadFlowControl);
  ini.writeInteger(r, "S&E_Char", s.ReadPercent);

  ini.writeInteger(w, "Speed", s.SendSpeed);
  ini.writeInteger(w, "Code", s.SendCode);
  ini.writeInteger(w, "STbit", s.SendStopBits);
  ini.writeString(w, "Port", s.SendPort);
  ini.writeInteger(w, "Signal", s.SendStartSignal);
  ini.writeInteger(w, "StartChar", s.SendStartChar);
  ini.writeInteger(w, "EndChar", s.SendEndChar);
  ini.writeInteger(w, "Feed", s.SendFeed);
  ini.writeInteger(w, "Buff", s.SendBuffer);
  ini.writeInteger(w, "InvTime", s.SendWaitMs);
  ini.writeInteger(w, "Control", s.SendFlowControl);
  ini.writeInteger(w, "Chk Count", s.SendCheckCount);
  ini.writeInteger(w, "CRLF_Type", s.SendLineEnd);
  ini.writeInteger(w, "DNC_Send", s.SendDnc);
  ini.writeString(w, "SendMsg", s.SendSkipText);
  ini.writeString(w, "F_non", s.SendNoFDecimal);
  ini.writeString(w, "N_non", s.SendNoSeqNumber);
  ini.writeInteger(w, "Parity", s.SendParity);
  ini.writeInteger(w, "DataLength", s.SendDataBits);

  ini.writeInteger(r, "Parity", s.ReadParity);
  ini.writeInteger(r, "DataLength", s.ReadDataBits);
  return ini.flush(error);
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
  TCommSetting& s = CommSettings[static_cast<size_t>(n)];
  readReceiveAndSend(ini, n, s);
  LoadedSet out;
  out.SetNo = n;
  for (int i = 1; i <= kSetCount; ++i) {
    std::string name = readName(ini, i);
    CommSettings[static_cast<size_t>(i)].Name = name;
    out.MenuCaptions[static_cast<size_t>(i - 1)] = std::move(name);
  }
  readSettingRest(ini, n, s);
  out.SetMenuCaption = "通信設定切換(" + s.Name + ")";
  out.Look = lookOf(s);
  return out;
}

Rgb colorRefToRgb(int colorRef) {
  auto v = static_cast<unsigned>(colorRef);
  return Rgb{static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF)};
}

int rgbToColorRef(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

TWindowBounds windowBoundsForSet(const TCommSetting& set, const std::string& mainIniPath, const TWindowBounds& saved) {
  if (set.OwnPosition) return TWindowBounds{set.PosTop, set.PosLeft, set.PosHeight, set.PosWidth};
  IniFile ini(mainIniPath);
  TWindowBounds b;
  b.Left = ini.readInteger("Main", "Left", saved.Left + 20);
  b.Top = ini.readInteger("Main", "Top", saved.Top + 20);
  b.Width = ini.readInteger("Main", "Width", saved.Width);
  b.Height = ini.readInteger("Main", "Height", saved.Height);
  return b;
}

TWindowBounds keepInWorkArea(TWindowBounds b, const WorkArea& w) {
  // Wide arithmetic: stored sizes come from an editable file.
  long long top = b.Top, left = b.Left;
  if (top < w.Top || top > static_cast<long long>(w.Bottom) - b.Height) b.Top = w.Top;
  if (left < w.Left || left > static_cast<long long>(w.Right) - b.Width) b.Left = w.Left;
  return b;
}

TWindowBounds placeWindowForSet(const TCommSetting& set, const std::string& mainIniPath, const TWindowBounds& saved,
                                const WorkArea& workArea) {
  return keepInWorkArea(windowBoundsForSet(set, mainIniPath, saved), workArea);
}

bool storeBoundsForSet(const std::string& settingPath, const std::string& mainIniPath, int setNo,
                       const TCommSetting& set, const TWindowBounds& window, std::string* error) {
  if (set.OwnPosition) return writeSetPosition(settingPath, setNo, window, error);
  IniFile ini(mainIniPath);
  ini.writeInteger("Main", "Top", window.Top);
  ini.writeInteger("Main", "Left", window.Left);
  ini.writeInteger("Main", "Width", window.Width);
  ini.writeInteger("Main", "Height", window.Height);
  return ini.flush(error);
}

}  // namespace config

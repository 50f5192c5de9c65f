#pragma once
// The twelve communication-setting sets kept in "Setting.ini" beside the program, the number of the
// current set, and the rules that turn a stored set into what the main window shows.
//
// Texts are UTF-8 in memory (the file holds CP932); a transfer converts what it sends through
// util/cp932.h. List-valued members hold the 0-based index of the dialog's list item.
#include <array>
#include <string>

#include "util/utility.h"
#include "util/window_bounds.h"

struct TCommSetting {
  // Section "Read" + n: the receive direction.
  int ReadSpeed = 2;            // "Speed": 0 1200, 1 2400, 2 4800, 3 9600, 4 14400, 5 19200, 6 tape reader
  int ReadCode = 0;             // "Code": 0 EIA/ISO by parity, 1 ASCII, 2 EIA, 3 ISO, 4 free framing
  int ReadStopBits = 1;         // "STbit": 0 one, 1 two
  std::string ReadPort = "COM1";  // "Port": "COMn", a device path, "" or "設定ﾎﾟｰﾄ無し" for none
  int ReadPrefixChange = 0;     // "Change": 0 as received, 1 ":" to "O" outside comments, 2 "O" to ":"
  int ReadSpaces = 0;           // "Word": 0 blank per word, 1 no blanks, 2 as received but trimmed, 3 as received
  int ReadStartSignal = 0;      // "Signal": 0 start on the NC's signal, 1 without it
  int ReadPunchSignal = 0;      // "RSignal": 0 send the tape reader a start signal, 1 do not
  int ReadBuffer = 3;           // "Buff": 0 128, 1 256, 2 512, 3 1024, 4 2048, 5 3072, 6 4096
  int ReadLineEnd = 0;          // "EndCode": 0 LF, 1 LF+CR, 2 CR
  int ReadFlowControl = 0;      // "Control": 0 XON/XOFF, 1 RTS/CTS
  int ReadPercent = 3;          // "S&E_Char": 0 "%" first only, 1 last only, 2 both, 3 none
  int ReadParity = 0;           // "Parity": 0 none, 1 even, 2 odd (free framing only)
  int ReadDataBits = 0;         // "DataLength": 0 seven, 1 eight (free framing only)

  // Section "Send" + n: the send direction.
  int SendSpeed = 2;            // "Speed": 0..5 as ReadSpeed, 6 tape punch
  int SendCode = 0;             // "Code": 0 ISO, 1 EIA, 2 ASCII, 3 free framing
  int SendStopBits = 1;         // "STbit"
  std::string SendPort = "COM1";  // "Port"
  int SendStartSignal = 0;      // "Signal": 0 start on the NC's signal, 1 without it
  int SendStartChar = 0;        // "StartChar": 0 none, 1 "%", 2 "%%", 3 "% *", 4 pre 1, 5 pre 2, 6 pre 1+%, 7 pre 2+%
  int SendEndChar = 0;          // "EndChar": 0 EOL+%, 1 EOL only, 2 EOL+%%, 3 % only, 4 %% only
  int SendFeed = 0;             // "Feed": 0 none, 1 50mm, 2 100mm, 3 150mm
  int SendBuffer = 0;           // "Buff": 0 2, 1 3 .. 8 10, 9 20 .. 12 50, 13 100 .. 17 300, 18 400, 19 500
  int SendWaitMs = 0;           // "InvTime": pause after each character, milliseconds
  int SendFlowControl = 0;      // "Control": 0 XON/XOFF, 1 RTS/CTS
  int SendCheckCount = 0;       // "Chk Count": list index, stored and shown only
  int SendLineEnd = 0;          // "CRLF_Type": 0 LF, 1 CR+LF, 2 CR+LF+LF, 3 CR
  int SendDnc = 0;              // "DNC_Send": 0 normal run, 1 DNC run with sub-program calls
  std::string SendSkipText;     // "SendMsg": a text that is never sent (upper case)
  std::string SendNoFDecimal;   // "F_non": "Y" = the decimal point of F words is not sent
  std::string SendNoSeqNumber;  // "N_non": "Y" = the N number at a line's start is not sent
  int SendParity = 0;           // "Parity"
  int SendDataBits = 0;         // "DataLength"

  // Section "Setting" + n.
  std::string Name;             // "Name": default defaultSetName(n)
  std::string MailNotify = "N";  // "Mail_Flg": "Y" = mail notice after each send
  std::string MailAddress;      // "Mail_Address"
  std::string MailSubject;      // "Mail_Subject"
  std::string Folder;           // "DirPath_Sub": initial folder of the file dialogs
  bool OwnFont = false;         // "Font Chg"
  std::string FontName = "ＭＳ ゴシック";  // "Font Name"
  int FontSize = 12;            // "Font Size", points
  int FontColor = 65280;        // "Font Color", 0x00BBGGRR (green)
  int ScreenColor = 0;          // "Screen Color", 0x00BBGGRR (black)
  bool OwnPosition = false;     // "Pos Chg": the main window's bounds belong to the set
  int PosTop = 0;               // "Pos Top"
  int PosLeft = 0;              // "Pos Left"
  int PosHeight = 626;          // "Pos Height"
  int PosWidth = 470;           // "Pos Width"

  bool operator==(const TCommSetting&) const = default;
};

// Indexed by the set number 1..12; entry 0 is unused. Only the current set is loaded in full, the
// others hold their names only.
extern std::array<TCommSetting, 13> CommSettings;
// The current set, 1..12.
extern int CurrentSetNo;

namespace config {

constexpr int kSetCount = 12;
// The send codes: ISO, EIA, ASCII and free framing.
constexpr int kSendCodeCount = 4;

// n when it is a set number, else 1 (a stored or passed number outside 1..12 selects set 1).
int validSetNo(int n);

// CommSettings entry of CurrentSetNo (set 1 when CurrentSetNo is out of range).
TCommSetting& currentCommSetting();

// "設定" + n for sets 1..10, "OSP専用_NO.1" and "OSP専用_NO.2" for 11 and 12.
std::string defaultSetName(int n);

// Every member at its default, with the set's default name.
TCommSetting defaultCommSetting(int n);

// programFolder() + "/Setting.ini".
std::string settingIniPath();

// Section names: "Read" + n, "Send" + n, "Setting" + n.
std::string readSection(int n);
std::string sendSection(int n);
std::string settingSection(int n);

// Reads set n (1..12) from the file, every member; missing file, section or key gives the default.
// Never creates the file.
TCommSetting readCommSetting(const std::string& settingPath, int n);

// The names of sets 1..12 (index 0 is set 1).
std::array<std::string, kSetCount> readSetNames(const std::string& settingPath);

// Writes set n as the setting-set dialog saves it: "Setting" + n (Name, Mail_Flg, Mail_Address,
// Mail_Subject, DirPath_Sub, and with writeFontAndPosition the font group and the position group),
// "Read" + n, "Send" + n, then "Read" + n Parity and DataLength. With shown (the set as the dialog
// showed it), only the keys whose value differs from it are written, the window's place in the
// position group always, and shown then takes the values written; so what another instance saved
// in the other keys stays. One rewrite of the file as it is then; false when the file cannot be
// written (error text in *error when given).
bool writeCommSetting(const std::string& settingPath, int n, const TCommSetting& set,
                      bool writeFontAndPosition, TCommSetting* shown = nullptr, std::string* error = nullptr);

// Writes "Pos Top", "Pos Left", "Pos Height", "Pos Width" of set n.
bool writeSetPosition(const std::string& settingPath, int n, const TWindowBounds& bounds,
                      std::string* error = nullptr);

// What the main window applies after a load.
struct SetLook {
  std::string FontName;
  int FontSize = 12;
  int FontColor = 0;    // 0x00BBGGRR, editor and gutter text; also the panel's background
  int ScreenColor = 0;  // 0x00BBGGRR, editor and gutter background
};

struct LoadedSet {
  int SetNo = 1;
  std::array<std::string, kSetCount> MenuCaptions;  // captions of Set1..Set12
  std::string SetMenuCaption;                       // "通信設定切換(" + name + ")"
  SetLook Look;
};

// Loads set n into CommSettings[n] and the names of all twelve sets into their entries, and returns
// what the window shows. n outside 1..12 loads set 1.
LoadedSet loadCommSetting(const std::string& settingPath, int n);

// The look of a set (its font and colours, whatever "Font Chg" says).
SetLook lookOf(const TCommSetting& set);

// The largest point size a font is given: for far larger sizes the font system gives no usable
// height (at the largest int a negative one, which no caret width can be made from).
constexpr int kLargestFontPoints = 1638;
// The point size for a stored "Font Size": 12 for one that is not positive, else at most the largest.
constexpr int fontPointSize(int stored) { return stored <= 0 ? 12 : stored < kLargestFontPoints ? stored : kLargestFontPoints; }

// 0x00BBGGRR to its parts.
struct Rgb {
  int r = 0, g = 0, b = 0;
};
Rgb colorRefToRgb(int colorRef);
int rgbToColorRef(int r, int g, int b);

// Where the window goes for a set before the work-area rule: its own bounds when it keeps them,
// else the main INI file's [Main] Left/Top/Width/Height with the saved bounds (+20 for Left and Top)
// as defaults.
TWindowBounds windowBoundsForSet(const TCommSetting& set, const std::string& mainIniPath,
                                 const TWindowBounds& saved);

// Keeps the window's top and left edges inside the work area (Utility.GetWorkArea()); the size is
// never changed.
TWindowBounds keepInWorkArea(TWindowBounds b, const WorkArea& w);

// Both of the above: the bounds the window takes when set n is loaded.
TWindowBounds placeWindowForSet(const TCommSetting& set, const std::string& mainIniPath,
                                const TWindowBounds& saved, const WorkArea& workArea);

// Stores the window's bounds for the set that is being left: its own "Pos" keys in "Setting.ini"
// when it keeps its own position, else [Main] Top, Left, Width, Height of the main INI file.
bool storeBoundsForSet(const std::string& settingPath, const std::string& mainIniPath, int setNo,
                       const TCommSetting& set, const TWindowBounds& window,
                       std::string* error = nullptr);

}  // namespace config

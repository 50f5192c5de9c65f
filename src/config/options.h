#pragma once
// The option switches and print settings of the main program, kept in the main INI file.
// Switches are texts "Y"/"N"; each reader tests them with switchIsY (on exactly when "Y") or
// switchNotN (on unless exactly "N") as its own rule says. Texts are UTF-8.
#include <string>

struct TOptionValues {
  std::string SelectSend = "N";        // [Options] op1: choose the programs to send
  std::string SplitReceived = "N";     // op2: split received data into one file per program
  std::string ShowMetres = "N";        // op3: sizes as metres of paper tape
  std::string Dc3Is93 = "Y";           // [Setting] DC3(0X93): pause byte 0x93, else 0x13
  std::string NoSpaceSend = "N";       // op4: blanks are not sent
  std::string DtrAlwaysOn = "N";       // op5: DTR and RTS on when the port opens
  std::string AutoPortSwitch = "N";    // op6: automatic port-switch dialog when the port opens
  std::string SendAfterComment = "N";  // op7 (not N): text after ";" or "'" is sent too
  std::string IgnoreNcStop = "N";      // op9 (not N): NC stop codes during the start wait ignored
  std::string KeepAbortedReceive = "N";  // op10: data received before an abort is kept
  std::string PunchEndSignal = "N";    // op12: DC4 completion signal for the tape punch
  std::string NoLineCheck = "N";       // op13: no CD line check and no closing DC4
  std::string UseDsr = "N";            // op14: DSR going off stops the transfer
  std::string DncM02AsM99 = "N";       // op15: DNC: M30/M02 in a sub-program returns like M99
  std::string NoStartLineEnd = "N";    // op17 (not N): no line end before the start characters
  std::string F1Completion = "Y";      // op19: F1 word completion
  std::string FDecimalItem = "N";      // op20: setting-set dialog offers its F-decimal item
  std::string SeqNumberItem = "N";     // op21: setting-set dialog offers its sequence-number item
  std::string TitleFileNameOnly = "N";  // op22: window title shows the file name only
  std::string PowerOff = "N";          // [Options] Power_Off: power off after a closing transfer
  std::string ExcludedPort1;           // [Setting] ModemePort1
  std::string ExcludedPort2;           // [Setting] ModemePort2
  int FilterIndex = 1;                 // [Setting] Mask_No: file-dialog filter entry 1..7
  std::string User1Name = "ﾕｰｻﾞ1";     // [Setting] User1_Name
  std::string User1Mask = "*.*";       // [Setting] User1_Mask
  std::string User2Name = "ﾕｰｻﾞ2";     // [Setting] User2_Name
  std::string User2Mask = "*.*";       // [Setting] User2_Mask
  bool StepSend = false;               // [Options] op11, "1"/"0"
  bool NoAutoIndex = false;            // [Options] op18, "1"/"0"

  bool operator==(const TOptionValues&) const = default;
};

struct TPrintOptions {
  bool PrintFullPath = true;   // [Print] FullPath
  bool PrintFileName = false;  // [Print] FileName
  bool PrintPageNo = true;     // [Print] Page
  bool PrintLineNo = true;     // [Print] LineNo
  int TopMargin = 10;          // [Print] TopMargin, millimetres
  int BottomMargin = 10;       // [Print] BottomMargin
  int LeftMargin = 15;         // [Print] LeftMargin
  int RightMargin = 10;        // [Print] RightMargin

  bool operator==(const TPrintOptions&) const = default;
};

extern TOptionValues OptionValues;
extern TPrintOptions PrintOptions;

// On exactly when the text is "Y".
inline bool switchIsY(const std::string& s) { return s == "Y"; }
// On unless the text is exactly "N" (an empty text is on).
inline bool switchNotN(const std::string& s) { return s != "N"; }

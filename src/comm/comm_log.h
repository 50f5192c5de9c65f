#pragma once
// The communication log files beside the program and the log viewer's choice of file.
#include <string>

#include "comm/transfer_state.h"

// "TesvoV3_S.log" (kind 1, send), "TesvoV3_R.log" (2, receive), "TesvoV3_D.log" (3, DNC send) in
// the program's folder; "" for any other kind.
std::string CommLogPath(int kind);

// TMainForm::SaveCommLog: writes text (code page 932, "\n" line ends) byte for byte as the whole
// log file of the kind, replacing the file atomically. A file that cannot be written is reported
// with an error dialog and false is returned; the caller's ending goes on.
bool SaveCommLog(const std::string& text, int kind);

// What the log menu item with the given tag asks the window to do (TMainForm::Menu_sendClick).
struct LogViewChoice {
  enum class Action {
    ShowLog,         // show textUtf8 in place of the editor and lock the window for the log view
    MissingLog,      // show `message` (error dialog, one Yes button, at left + 50, top + 50),
                     // then return to the editor
    ReturnToEditor,  // end the log view
    Nothing,
  };
  Action action = Action::Nothing;
  std::string path;      // the log file of tags 1 to 3
  std::string textUtf8;  // its contents for ShowLog
  std::string message;   // UTF-8, for MissingLog
};

// Decides and updates TTransferState::LogView: set by tags 1 to 3 while a log is shown, cleared by
// a missing file and by tag 4. The window hides the editor before it shows a log or the message.
LogViewChoice ChooseCommLog(TTransferState& state, int tag);

// The lock that the log viewer takes is the first half of the transfer lock: while LogView is set
// the log menu stays usable and neither the abort button nor the transfer status bar appear.
inline bool LogMenuUsableWhileLocked(const TTransferState& s) { return s.LogView; }
inline bool LockShowsTransferView(const TTransferState& s) { return !s.LogView; }
// While a log is shown the send and receive buttons do nothing.
inline bool TransferButtonsIgnored(const TTransferState& s) { return s.LogView; }

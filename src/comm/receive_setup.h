#pragma once
// What the receive button and the command-line receive prepare before TReceiveProcedure::ReceiveData:
// the target file (for the OSP sets a temporary file in the chosen folder), the data folder, the
// window title and the first lines of the receive log.
#include <functional>
#include <optional>
#include <string>

#include "comm/transfer_state.h"
#include "config/options.h"
#include "util/prompts.h"
#include "util/window_bounds.h"

// The file that an OSP set receives into; the name that the NC sends replaces it at the end.
inline constexpr const char kOspTempFileName[] = "osp_data.tmp";

// Sets 11 and 12 receive into a folder and take the file name from the NC.
bool IsOspSet(int setNo);

// The temporary file of an OSP receive into `folder`: folder + "osp_data.tmp" when the folder ends
// with a separator ("/" or "\"), else folder + "/osp_data.tmp".
std::string OspTargetFile(const std::string& folder);

// The folder of a file without its trailing separator; a root keeps it ("/", "C:\"). "" when the
// path names no folder.
std::string FolderOfFile(const std::string& path);

// folder + "/" + name, without doubling a separator that the folder already ends with; just the
// name for an empty folder.
std::string JoinFolder(const std::string& folder, const std::string& name);

// What the window takes over before the receive runs.
struct ReceiveTarget {
  std::string TransferFile;               // the target: TTransferState::TransferFile
  std::optional<std::string> DataFolder;  // OSP sets: the new TDocumentState::DataFolder
  std::string SaveDialogFileName;         // the save dialog's file name afterwards
  int TitleMode = 6;                      // TDocumentState::TitleMode, and MakeTitle's mode
  std::string TitleFile;                  // MakeTitle's file
  std::string TitleFileNameOnly;          // MakeTitle's option text ("N" for the OSP sets)
  bool TakeFilterIndex = false;           // copy the save dialog's filter index into FilterIndex
};

// chosen: for the OSP sets the folder (the folder browser's choice, or the command line's "R="
// value), for the other sets the target file. The button and the command line prepare alike.
ReceiveTarget PrepareReceiveTarget(int setNo, const std::string& chosen, const TOptionValues& options);

// Begins TTransferState::LogText with the receive's first lines, all with the date-time `now`.
// OSP sets: "  受信", "  OSP専用で受信設定開始", "  受信ﾌｧｲﾙ名はNC装置から取得",
// "  受信ﾌｧｲﾙ保存先は" + data folder; other sets: "  受信", "  標準で受信設定開始",
// "  受信ﾌｧｲﾙ名は" + target.
void BeginReceiveLog(TTransferState& state, const LocalDateTime& now, int setNo,
                     const ReceiveTarget& target);

// Shift held while the receive button is pressed asks to close the program after the receive. It
// never clears a request that the command line made.
inline void TakeCloseRequest(TTransferState& state, bool shiftDown) {
  if (shiftDown) state.CloseAfterTransfer = true;
}

// The save dialog's (or folder browser's) initial folder from the current set's folder.
struct ReceiveDialogFolder {
  std::optional<std::string> InitialFolder;  // nothing: leave the dialog's folder as it is
  std::optional<Prompt> Message;             // show this first (the set's folder is missing)
};

// A set without a folder changes nothing; an existing folder becomes the initial folder; a missing
// one gives the data folder and the error dialog "設定ﾌｫﾙﾀﾞ\n" + folder + "が見つかりません｡" (one
// Yes button, at the main window's left + 50, top + 50). isDirectory defaults to the file system.
ReceiveDialogFolder ChooseReceiveDialogFolder(
    const std::string& setFolder, const std::string& dataFolder, const TWindowBounds& mainWindow,
    const std::function<bool(const std::string&)>& isDirectory = {});

// The OSP folder browser's caption: "現ﾃﾞｨﾚｸﾄﾘ " + data folder.
inline std::string OspFolderBrowserCaption(const std::string& dataFolder) {
  return "現ﾃﾞｨﾚｸﾄﾘ " + dataFolder;
}

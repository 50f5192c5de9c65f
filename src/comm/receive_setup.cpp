/*
 * Builds the target paths and first log lines that a receive starts from. For the OSP sets the
 * target is a temporary file inside the chosen folder, and the data folder is derived back from
 * that file; other sets take the chosen path as it is. PrepareReceiveTarget's result then feeds
 * BeginReceiveLog, which reads its DataFolder or falls back to the target's folder.
 * ChooseReceiveDialogFolder stands apart: it checks the set's folder before a dialog opens.
 */
#include "comm/receive_setup.h"

#include <filesystem>

#include "util/cp932.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool IsOspSet(int setNo) { return setNo == 11 || setNo == 12; }

std::string OspTargetFile(const std::string& folder) {
  // An empty folder takes the second branch, so "" gives "/osp_data.tmp", while "D:\nc\" gives
  // "D:\nc\osp_data.tmp".
  if (!folder.empty() && IsSeparator(folder.back())) return folder + kOspTempFileName;
  return folder + "/" + kOspTempFileName;
}

std::string FolderOfFile(const std::string& path) {
  // Searching for either separator lets mixed paths work. Examples: "C:\x.nc" gives sep 2 and
  // folder "C:", which ends with ':' and becomes "C:\"; "/a.nc" gives "" and becomes "/"; "a.nc"
  // has no separator and gives "".
  const size_t sep = path.find_last_of("/\\");
  if (sep == std::string::npos) return {};
  std::string folder = path.substr(0, sep);
  // A root keeps its separator: "/" and a drive's "C:\".
  if (folder.empty() || folder.back() == ':') folder.push_back(path[sep]);
  return folder;
}

std::string JoinFolder(const std::string& folder, const std::string& name) {
  // The separator test only runs on a non-empty folder, so back() is never called on an empty
  // string.
  if (folder.empty() || IsSeparator(folder.back())) return folder + name;
  return folder + "/" + name;
}

ReceiveTarget PrepareReceiveTarget(int setNo, const std::string& chosen, const TOptionValues& options) {
  ReceiveTarget t;
  t.TitleMode = 6;
  if (IsOspSet(setNo)) {
    t.TransferFile = OspTargetFile(chosen);
    // The folder is derived from the built file so that it has no trailing separator: chosen
    // "D:\nc\" gives "D:\nc\osp_data.tmp" and then "D:\nc".
    t.DataFolder = FolderOfFile(t.TransferFile);
    t.TitleFile = kOspTempFileName;
    t.TitleFileNameOnly = "N";
    // Only the non-OSP branch copies the save dialog's filter index, because only that branch had
    // a file chosen through the save dialog.
    t.TakeFilterIndex = false;
  } else {
    t.TransferFile = chosen;
    t.TitleFile = chosen;
    t.TitleFileNameOnly = options.TitleFileNameOnly;
    t.TakeFilterIndex = true;
  }
  t.SaveDialogFileName = t.TransferFile;
  return t;
}

void BeginReceiveLog(TTransferState& state, const LocalDateTime& now, int setNo,
                     const ReceiveTarget& target) {
  state.BeginLog(now, "  受信\n");
  if (IsOspSet(setNo)) {
    state.AddLog(now, "  OSP専用で受信設定開始\n");
    state.AddLog(now, "  受信ﾌｧｲﾙ名はNC装置から取得\n");
    state.AddLog(now, "  受信ﾌｧｲﾙ保存先は" +
                          cp932::pathText(target.DataFolder.value_or(FolderOfFile(target.TransferFile))) +
                          "\n");
  } else {
    state.AddLog(now, "  標準で受信設定開始\n");
    state.AddLog(now, "  受信ﾌｧｲﾙ名は" + cp932::pathText(target.TransferFile) + "\n");
  }
}

ReceiveDialogFolder ChooseReceiveDialogFolder(const std::string& setFolder,
                                              const std::string& dataFolder,
                                              const TWindowBounds& mainWindow,
                                              const std::function<bool(const std::string&)>& isDirectory) {
  ReceiveDialogFolder r;
  if (setFolder.empty()) return r;
  bool exists = false;
  // An empty std::function is false, which selects the file-system check. The error_code overload
  // makes an unreadable path count as missing rather than throw.
  if (isDirectory) {
    exists = isDirectory(setFolder);
  } else {
    std::error_code ec;
    exists = std::filesystem::is_directory(setFolder, ec);
  }
  if (exists) {
    r.InitialFolder = setFolder;
    return r;
  }
  // A missing folder still yields an initial folder, the data folder, together with the message to
  // show.
  r.InitialFolder = dataFolder;
  r.Message = Prompt::dialog(DialogType::Error, "設定ﾌｫﾙﾀﾞ\n" + setFolder + "が見つかりません｡",
                             PromptButtons::Yes)
                  .at(mainWindow.Left + 50, mainWindow.Top + 50);
  return r;
}

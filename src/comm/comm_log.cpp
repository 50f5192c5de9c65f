/*
 * Maps each log kind to its file in the program's folder, saves a log by replacing that file
 * atomically, and turns a log menu tag into the action the window takes, setting or clearing
 * TTransferState::LogView along the way.
 */
#include "comm/comm_log.h"

#include "util/atomic_file.h"
#include "util/cp932.h"
#include "util/program_folder.h"
#include "util/prompts.h"
#include "util/regular_file.h"

std::string CommLogPath(int kind) {
  switch (kind) {
    case kind::Send: return programFile("_S.log");
    case kind::Receive: return programFile("_R.log");
    case kind::Dnc: return programFile("_D.log");
    // An empty path makes SaveCommLog return false without showing a dialog.
    default: return {};
  }
}


bool SaveCommLog(const std::string& text, int kind) {
  std::string path = CommLogPath(kind);
  if (path.empty()) return false;
  if (writeFileAtomically(path, text)) return true;
  LastAnswer = prompts().show(Prompt::dialog(
      DialogType::Error, "通信ﾛｸﾞﾌｧｲﾙを保存できません｡\n" + path, PromptButtons::Ok));
  return false;
}

LogViewChoice ChooseCommLog(TTransferState& state, int tag) {
  static const char* const kMissing[] = {"送信ﾛｸﾞﾌｧｲﾙが見つかりません｡", "受信ﾛｸﾞﾌｧｲﾙが見つかりません｡",
                                         "DNC送信ﾛｸﾞﾌｧｲﾙが見つかりません｡"};
  LogViewChoice c;
  state.LogView = true;
  if (tag >= 1 && tag <= 3) {
    c.path = CommLogPath(tag);
    std::string bytes;
    if (!readRegularFile(c.path, bytes)) {
      c.action = LogViewChoice::Action::MissingLog;
      // The tag is passed on as the log kind and picks kMissing[tag - 1], so tag 2 reads
      // CommLogPath(2) and takes the second message.
      c.message = kMissing[tag - 1];
      state.LogView = false;
      return c;
    }
    c.action = LogViewChoice::Action::ShowLog;
    // The file holds code page 932 bytes, and the view needs UTF-8.
    c.textUtf8 = cp932::toUtf8(bytes);
    return c;
  }
  if (tag == 4) {
    c.action = LogViewChoice::Action::ReturnToEditor;
    state.LogView = false;
    return c;
  }
  return c;
}

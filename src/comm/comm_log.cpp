#include "comm/comm_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "util/cp932.h"
#include "util/program_folder.h"
#include "util/prompts.h"

std::string CommLogPath(int kind) {
  switch (kind) {
    case kind::Send: return programFile("_S.log");
    case kind::Receive: return programFile("_R.log");
    case kind::Dnc: return programFile("_D.log");
    default: return {};
  }
}

namespace {

// Writes the whole file under a temporary name beside it and renames it into place, so that a
// reader never sees half a log and a failed write leaves the previous log intact.
bool WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace

bool SaveCommLog(const std::string& text, int kind) {
  std::string path = CommLogPath(kind);
  if (path.empty()) return false;
  if (WriteFileAtomically(path, text)) return true;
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
    std::ifstream in(c.path, std::ios::binary);
    struct stat st{};
    if (!in || ::stat(c.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      c.action = LogViewChoice::Action::MissingLog;
      c.message = kMissing[tag - 1];
      state.LogView = false;
      return c;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    c.action = LogViewChoice::Action::ShowLog;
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

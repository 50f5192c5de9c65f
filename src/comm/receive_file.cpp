#include "comm/receive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/atomic_file.h"
#include "util/file_name.h"

namespace {
bool Fail(std::string* error, int err) {
  if (error) *error = std::strerror(err);
  return false;
}
}  // namespace

ReceiveFile::~ReceiveFile() { Discard(); }

bool ReceiveFile::Begin(const std::string& target, std::string* error) {
  Discard();
  target_ = resolveWriteTarget(target);
  size_ = 0;
  targetExisted_ = false;
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    targetExisted_ = true;
    if (S_ISDIR(st.st_mode)) return Fail(error, EISDIR);
    // A file the user may not write is not replaced behind his back.
    if (::access(target_.c_str(), W_OK) != 0) return Fail(error, errno);
  }
  // Files of receives and saves that were killed, here and for any file of this folder.
  removeStaleTempFilesBeside(target_);
  fd_ = createTempBeside(target_, temp_);
  if (fd_ < 0) return Fail(error, errno);
  return true;
}

bool ReceiveFile::Append(std::string_view bytes, std::string* error) {
  if (fd_ < 0) return Fail(error, EBADF);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      // Half a chunk would end in a cut line that looks like a valid NC block.
      if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
        // The cut-back failed too: nothing of this file can be trusted.
        size_ = 0;
        (void)::ftruncate(fd_, 0);
      }
      return Fail(error, err);
    }
    done += static_cast<size_t>(n);
  }
  size_ += bytes.size();
  return true;
}

bool ReceiveFile::Commit(std::string* error) {
  if (fd_ < 0) return Fail(error, EBADF);
  if (::fsync(fd_) != 0) return Fail(error, errno);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp_.c_str());
    return Fail(error, err);
  }
  if (!replaceWithTemp(temp_, target_)) {
    int err = errno;
    ::unlink(temp_.c_str());
    return Fail(error, err);
  }
  temp_.clear();
  return true;
}

bool ReceiveFile::KeepBeside(std::string* keptPath, std::string* error) {
  if (fd_ < 0) return Fail(error, EBADF);
  // Part of a program is kept as well as it can be: a flush that fails does not throw it away.
  (void)::fsync(fd_);
  ::close(fd_);
  fd_ = -1;
  int err = EEXIST;
  for (int n = 1; n <= 99 && err == EEXIST; ++n) {
    const std::string name =
        pathWithSuffix(target_, kIncompleteSuffix + (n > 1 ? "." + std::to_string(n) : std::string()));
    if (moveToFreeName(temp_, name)) {
      if (keptPath) *keptPath = name;
      temp_.clear();
      return true;
    }
    err = errno;
  }
  ::unlink(temp_.c_str());
  temp_.clear();
  return Fail(error, err);
}

void ReceiveFile::Discard() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  temp_.clear();
  size_ = 0;
}

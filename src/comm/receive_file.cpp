#include "comm/receive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/atomic_file.h"
#include "util/file_name.h"
#include "util/regular_file.h"

namespace {
bool Fail(std::string* error, int err) {
  if (error) *error = std::strerror(err);
  return false;
}

// Whether a received program may take the place of what path names now. False (with the reason)
// for a folder, for anything else that is no regular file (a FIFO or a device node would be replaced
// by a file), and for a file that this program's user may not write. *existed tells whether anything
// is there.
bool MayTakeThePlaceOf(const std::string& path, bool* existed, std::string* error) {
  *existed = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  *existed = true;
  if (S_ISDIR(st.st_mode)) return Fail(error, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    if (error) *error = kNotRegularFileText;
    return false;
  }
  if (!mayReplace(path)) return Fail(error, errno);
  return true;
}
}  // namespace

ReceiveFile::~ReceiveFile() { Discard(); }

bool ReceiveFile::Begin(const std::string& target, std::string* error) {
  Discard();
  target_ = resolveWriteTarget(target);
  size_ = 0;
  // Refused before anything is received; the replace at the end asks again.
  if (!MayTakeThePlaceOf(target_, &targetExisted_, error)) return false;
  // Files of receives and saves that were killed, here and for any file of this folder.
  removeStaleTempFilesBeside(target_);
  fd_ = createTempBeside(target_, temp_);
  if (fd_ < 0) return Fail(error, errno);
  return true;
}

bool ReceiveFile::Retarget(const std::string& target, std::string* error) {
  target_ = target;
  return MayTakeThePlaceOf(target_, &targetExisted_, error);
}

bool ReceiveFile::Append(std::string_view bytes, std::string* error) {
  if (fd_ < 0) return Fail(error, EBADF);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(size_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      // A cut line would look like a valid NC block; the whole lines before it are kept.
      const size_t lineEnd = bytes.substr(0, done).rfind("\r\n");
      const uint64_t kept = size_ + (lineEnd == std::string_view::npos ? 0 : lineEnd + 2);
      if (::ftruncate(fd_, static_cast<off_t>(kept)) == 0) {
        size_ = kept;
      } else {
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

bool ReceiveFile::Commit(std::string* error, bool keepOnFailure) {
  if (fd_ < 0) return Fail(error, EBADF);
  if (::fsync(fd_) != 0) return Fail(error, errno);
  // Should the replace fail, its folder may be gone with the temporary file: a second handle keeps
  // the data readable for the operator. It also keeps the file locked until the rename.
  reader_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp_.c_str());
    return Fail(error, err);
  }
  if (!replaceWithTemp(temp_, target_)) {
    int err = errno;
    if (keepOnFailure && reader_ >= 0) {
      // The second handle holds the data and its lock as the first did.
      fd_ = reader_;
      reader_ = -1;
      return Fail(error, err);
    }
    ::unlink(temp_.c_str());
    return Fail(error, err);
  }
  temp_.clear();
  CloseReader();
  return true;
}

bool ReceiveFile::ReadBack(uint64_t length, std::string* out) const {
  out->clear();
  if (length == 0) return true;
  const int fd = fd_ >= 0 ? fd_ : reader_;
  if (fd < 0 || length > size_) return false;
  out->resize(length);
  uint64_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, out->data() + done, length - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

void ReceiveFile::CloseReader() {
  if (reader_ >= 0) ::close(reader_);
  reader_ = -1;
}

bool ReceiveFile::KeepBeside(std::string* keptPath, std::string* error) {
  if (fd_ < 0) return Fail(error, EBADF);
  // Part of a program is kept as well as it can be: a flush that fails does not throw it away.
  (void)::fsync(fd_);
  // The handle stays open, and the file locked, until the data has its name.
  const int fd = fd_;
  fd_ = -1;
  int err = EEXIST;
  for (int n = 1; n <= 99 && err == EEXIST; ++n) {
    const std::string name =
        pathWithSuffix(target_, kIncompleteSuffix + (n > 1 ? "." + std::to_string(n) : std::string()));
    if (moveToFreeName(temp_, name)) {
      ::close(fd);
      if (keptPath) *keptPath = name;
      temp_.clear();
      return true;
    }
    err = errno;
  }
  ::unlink(temp_.c_str());
  ::close(fd);
  temp_.clear();
  return Fail(error, err);
}

void ReceiveFile::Discard() {
  CloseReader();
  if (fd_ < 0) return;
  ::unlink(temp_.c_str());
  ::close(fd_);
  fd_ = -1;
  temp_.clear();
  size_ = 0;
}

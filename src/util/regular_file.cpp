#include "util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
bool isSpecial(mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode); }

int failWith(int err, std::string* reason, bool notRegular = false) {
  if (reason) *reason = notRegular ? kNotRegularFileText : std::strerror(err);
  errno = err;
  return -1;
}
}  // namespace

int openRegularFile(const std::string& path, std::string* reason) {
  struct stat st {};
  // A device is not even opened: opening a serial port raises its modem lines.
  if (::stat(path.c_str(), &st) == 0 && isSpecial(st.st_mode)) return failWith(EINVAL, reason, true);
  // The name may stand for something else by the time it is opened. Without O_NONBLOCK the open of
  // a FIFO waits for a writer; O_NOCTTY keeps a terminal from becoming the program's own.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failWith(errno, reason);
  int err = 0;
  const int flags = ::fstat(fd, &st) == 0 ? ::fcntl(fd, F_GETFL) : -1;
  if (flags < 0) err = errno;
  else if (S_ISDIR(st.st_mode)) err = EISDIR;
  else if (!S_ISREG(st.st_mode)) err = EINVAL;
  // Reads of a regular file do not wait anyway; the flag goes so that none can report EAGAIN.
  else if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
  if (err == 0) return fd;
  ::close(fd);
  return failWith(err, reason, err == EINVAL && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
}

bool readRegularFile(const std::string& path, std::string& bytes, std::string* reason) {
  bytes.clear();
  const int fd = openRegularFile(path, reason);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      bytes.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      bytes.clear();
      failWith(err, reason);
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool isSpecialFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && isSpecial(st.st_mode);
}

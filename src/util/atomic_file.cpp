#include "util/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/file_name.h"
#include "util/regular_file.h"

namespace {
constexpr std::string_view kTag = ".tesvo-";
constexpr std::string_view kSuffix = ".tmp";
constexpr size_t kRandomChars = 6;

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

mode_t currentUmask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// What of a file's name its temporary name carries when the rest of that name takes tailBytes: all
// of it, unless the whole would pass the folder's limit.
std::string_view tempNamePart(std::string_view name, size_t tailBytes, size_t limit) {
  if (1 + name.size() + tailBytes <= limit || 1 + tailBytes >= limit) return name;
  std::string_view cut = cutFileName(name, limit - 1 - tailBytes);
  return cut.empty() ? name : cut;
}

// Whether a temporary file that names forName is one of the file called name.
bool isTempOf(const std::string& tempFileName, const std::string& forName, const std::string& name, size_t limit) {
  if (forName == name) return true;
  if (forName.size() >= name.size()) return false;
  return tempNamePart(name, tempFileName.size() - 1 - forName.size(), limit) == forName;
}

std::string inFolder(const std::string& folder, std::string_view name) {
  return (folder == "/" ? std::string("/") : folder + "/").append(name);
}

void syncFolder(const std::string& target) {
  int dfd = ::open(folderPart(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

bool processGone(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A whole-file lock that does not block. Locks of the open file (not of the process) come first:
// they conflict within one process too and stay while any duplicate of the handle is open, whatever
// else the process opens and closes. A kernel without them gets the process's locks.
int lockWhole(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  return errno == EINVAL ? ::fcntl(fd, F_SETLK, &fl) : -1;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether fd is still the file that path names.
bool stillNamed(int fd, const std::string& path) {
  struct stat byFd {}, byPath {};
  return ::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byPath) == 0 && sameFile(byFd, byPath);
}

// Removes a temporary file that no program writes any more. Its writer holds a lock on it for as long
// as it writes (on this computer or on another one that shares the folder, whatever its process
// number); a file that cannot be locked, for whatever reason, is kept.
void removeIfUnused(const std::string& path) {
  // Reading is enough to test the writer's lock, so files of other users can be tested too.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  // The name is ours, but only a plain file can be one of our temporary files.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockWhole(fd, F_RDLCK) == 0 && stillNamed(fd, path))
    ::unlink(path.c_str());
  ::close(fd);
}

// Removes the stale temporary files in folder; forName limits them to those of one file.
void removeStale(const std::string& folder, const std::string* forName) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const long self = static_cast<long>(::getpid());
  const size_t limit = forName ? fileNameLimit(folder) : 0;
  while (dirent* e = ::readdir(dir)) {
    long pid = 0;
    std::string name;
    if (!isOurTempFileName(e->d_name, &pid, &name)) continue;
    if (forName && !isTempOf(e->d_name, name, *forName, limit)) continue;
    if (pid == self || !processGone(pid)) continue;
    // The number may be of a process on another computer, or in another process-number space.
    removeIfUnused(inFolder(folder, e->d_name));
  }
  ::closedir(dir);
}
}  // namespace

std::string resolveWriteTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string target = real;
      std::free(real);
      return target;
    }
  }
  return path;
}

bool isOurTempFileName(const std::string& fileName, long* ownerPid, std::string* forName) {
  // ".<name>.tesvo-<pid>-XXXXXX.tmp"
  const std::string& f = fileName;
  if (f.size() < 1 + 1 + kTag.size() + 1 + 1 + kRandomChars + kSuffix.size() || f[0] != '.') return false;
  if (f.compare(f.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  size_t dash = f.size() - kSuffix.size() - kRandomChars - 1;
  if (f[dash] != '-') return false;
  size_t digitsEnd = dash, digitsStart = dash;
  while (digitsStart > 0 && f[digitsStart - 1] >= '0' && f[digitsStart - 1] <= '9') --digitsStart;
  if (digitsStart == digitsEnd || digitsEnd - digitsStart > 10) return false;
  if (digitsStart < kTag.size() + 2 || f.compare(digitsStart - kTag.size(), kTag.size(), kTag) != 0) return false;
  if (ownerPid) *ownerPid = std::strtol(f.c_str() + digitsStart, nullptr, 10);
  if (forName) *forName = f.substr(1, digitsStart - kTag.size() - 1);
  return true;
}

int createTempBeside(const std::string& target, std::string& tempPath) {
  std::string folder = folderPart(target);
  const std::string tail =
      std::string(kTag) + std::to_string(::getpid()) + "-" + std::string(kRandomChars, 'X') + std::string(kSuffix);
  const std::string targetName = namePart(target);
  const std::string tmpl =
      inFolder(folder, "." + std::string(tempNamePart(targetName, tail.size(), fileNameLimit(folder))) + tail);
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~currentUmask());
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemps(name.data(), static_cast<int>(kSuffix.size()), O_CLOEXEC);
    if (fd < 0) return -1;
    const std::string path = name.data();
    // The lock tells the clean-up of every program that shares the folder that this file is in use.
    // A clean-up elsewhere may have taken the new file for a stale one between its making and the
    // lock: it is then being removed, and another name is taken.
    if (lockWhole(fd, F_WRLCK) == 0 ? !stillNamed(fd, path) : (errno == EAGAIN || errno == EACCES)) {
      ::close(fd);
      continue;
    }
    // Without locks on this file system, the clean-up cannot lock the file either and keeps it.
    if (::fchmod(fd, mode) != 0) {
      int err = errno;
      ::unlink(path.c_str());
      ::close(fd);
      errno = err;
      return -1;
    }
    tempPath = path;
    return fd;
  }
  errno = EAGAIN;
  return -1;
}

bool mayReplace(const std::string& target) {
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0 || errno == ENOENT;
}

bool replaceWithTemp(const std::string& tempPath, const std::string& target) {
  // Asked of the file that is there now, as late as it can be. A FIFO or a device is no file of
  // ours to replace: the rename would take its name, and as root a device's node.
  if (isSpecialFile(target)) {
    errno = EINVAL;
    return false;
  }
  if (!mayReplace(target) || ::rename(tempPath.c_str(), target.c_str()) != 0) return false;
  // The rename itself reaches the disk with the folder.
  syncFolder(target);
  return true;
}

bool moveToFreeName(const std::string& tempPath, const std::string& name) {
  if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails on an existing name too.
    if (::link(tempPath.c_str(), name.c_str()) != 0) return false;
    ::unlink(tempPath.c_str());
  }
  syncFolder(name);
  return true;
}

void removeStaleTempFiles(const std::string& target) {
  const std::string name = namePart(target);
  removeStale(folderPart(target), &name);
}

void removeStaleTempFilesIn(const std::string& folder) { removeStale(folder, nullptr); }

void removeStaleTempFilesBeside(const std::string& file) { removeStale(folderPart(file), nullptr); }

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, int mode) {
  const std::string target = resolveWriteTarget(path);
  auto fail = [&](int err, const std::string& tmp) {
    if (!tmp.empty()) ::unlink(tmp.c_str());
    if (error) *error = err == EINVAL && isSpecialFile(target) ? kNotRegularFileText : std::strerror(err);
    return false;
  };
  if (isSpecialFile(target)) return fail(EINVAL, {});
  removeStaleTempFiles(target);

  std::string tmp;
  int fd = createTempBeside(target, tmp);
  if (fd < 0) return fail(errno, {});
  if ((mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
    const bool done = fail(errno, tmp);
    ::close(fd);
    return done;
  }
  // A duplicate keeps the lock on the file until it has its final name; the close reports the
  // errors of a write that only reached the disk then.
  const int holder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  const int err = ::close(fd) == 0 && replaceWithTemp(tmp, target) ? 0 : errno;
  const bool done = err == 0 || fail(err, tmp);
  if (holder >= 0) ::close(holder);
  return done;
}

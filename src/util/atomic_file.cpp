#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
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
}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, int mode) {
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  auto fail = [&](int err, const std::string& tmp) {
    if (!tmp.empty()) ::unlink(tmp.c_str());
    if (error) *error = std::strerror(err);
    return false;
  };

  std::string tmpl = target + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno, {});
  std::string tmp(name.data());

  mode_t fileMode;
  if (mode >= 0) fileMode = static_cast<mode_t>(mode);
  else if (::stat(target.c_str(), &st) == 0) fileMode = st.st_mode & 07777;
  else fileMode = 0666 & ~currentUmask();
  if (::fchmod(fd, fileMode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail(err, tmp);
  }
  if (::close(fd) != 0) return fail(errno, tmp);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno, tmp);

  // The rename itself reaches the disk with the folder.
  std::string dir = ".";
  if (size_t slash = target.rfind('/'); slash != std::string::npos) dir = slash == 0 ? "/" : target.substr(0, slash);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

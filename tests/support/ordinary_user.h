#pragma once
// Running as an ordinary user, whom a file's own protection binds: the tests run as root in CI, and
// root may write any file. Run as another user, the code runs as that user.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

// The user and group "nobody".
inline constexpr uid_t kOrdinaryUid = 65534;
inline constexpr gid_t kOrdinaryGid = 65534;

// Makes this process that user when it runs as root; for good (the saved ids go too). effectiveOnly
// keeps the real user and group, as a program started set-user-id has them. True when it is done or
// there was nothing to do.
inline bool becomeOrdinaryUser(bool effectiveOnly = false) {
  if (::geteuid() != 0) return true;
  // The groups first: once the user is not root, they cannot change.
  if (::setgroups(0, nullptr) != 0) return false;
  if (effectiveOnly) return ::setresgid(-1, kOrdinaryGid, -1) == 0 && ::setresuid(-1, kOrdinaryUid, -1) == 0;
  return ::setresgid(kOrdinaryGid, kOrdinaryGid, kOrdinaryGid) == 0 &&
         ::setresuid(kOrdinaryUid, kOrdinaryUid, kOrdinaryUid) == 0;
}

// Runs body in a child process that has become that user and returns what body returns: "" when all
// went as it expected, else what did not. Folders it works in must let that user in.
inline std::string asOrdinaryUser(const std::function<std::string()>& body, bool effectiveOnly = false) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no child process";
  if (child == 0) {
    ::close(out[0]);
    const std::string said = becomeOrdinaryUser(effectiveOnly) ? body() : "could not become an ordinary user";
    size_t done = 0;
    while (done < said.size()) {
      const ssize_t n = ::write(out[1], said.data() + done, said.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(said.empty() ? 0 : 1);
  }
  ::close(out[1]);
  std::string said;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    said.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "the child process died: " + said;
  if (WEXITSTATUS(status) != 0 && said.empty()) return "the child process failed";
  return said;
}

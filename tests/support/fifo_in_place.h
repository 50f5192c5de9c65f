#pragma once
// A FIFO where a file is expected, and a guard so that a reader stuck on it fails a test instead of
// hanging the suite.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

inline bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

inline bool isFifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Runs fn on a thread of its own. True when it returns by itself; false when it is still waiting
// after a generous bound (no reader of a regular file is that slow), in which case it is waiting on
// the FIFO: a writer that opens and closes the FIFO sets it free, so the test fails rather than hangs.
template <class Fn>
bool returnsWithoutAWriter(const std::string& fifo, Fn fn) {
  auto done = std::async(std::launch::async, fn);
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
    done.get();
    return true;
  }
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
  }
  done.get();
  return false;
}

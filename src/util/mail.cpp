/*
 * Builds a plain-text mail notice from code page 932 inputs and hands it to a sendmail-style
 * program through a pipe. composeMessage refuses a header holding CR, LF or NUL, turns the body
 * into UTF-8 with LF line ends, and turns non-ASCII header text into RFC 2047 words. It picks
 * base64 for the body when any line exceeds 998 bytes. send composes first, then waits, spawns the
 * program with the pipe as its standard input, and writes with SIGPIPE blocked. Its result is
 * judged first by the child's exit status and only then by whether the whole message was written.
 */
#include "util/mail.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "util/cp932.h"

// The current environment, handed unchanged to the spawned program by posix_spawn.
extern char** environ;

namespace mail {
namespace {

// RFC 5322 allows 998 octets a line; longer body lines go out base64-encoded instead of 8bit.
constexpr size_t kMaxLine = 998;

// The length 3 keeps the NUL in the set; a plain literal would end at it and test only CR and LF.
bool unsafeInHeader(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Standard base64 with "=" padding, 4 characters for every started group of 3 bytes: "M" (0x4D)
// gives indexes 19 and 16 and comes out as "TQ==", and "Ma" comes out as "TWE=".
std::string base64(const std::string& in) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  // Only whole 3-byte groups here; one or two leftover bytes fall to the padded tail below.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  if (i < in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    if (i + 1 < in.size()) v |= (unsigned char)in[i + 1] << 8;
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += i + 1 < in.size() ? table[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Line ends as the local mail system expects them on standard input.
std::string toLf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += '\n';
      // A lone CR and a CRLF pair both become one LF: "a\r\nb\rc" gives "a\nb\nc".
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Counts each line's bytes without its LF. Testing start <= size also checks the last piece when
// there is no final LF, so a single 999-byte line returns true.
bool hasLongLine(const std::string& s) {
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    if (end - start > kMaxLine) return true;
    start = end + 1;
  }
  return false;
}

// The effective user's passwd name first, then USER, then LOGNAME; "" when none of them is set or
// non-empty.
std::string loginName() {
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  for (const char* var : {"USER", "LOGNAME"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return {};
}

bool writeAll(int fd, const std::string& data) {
  // A program that exits early must not take this process down with SIGPIPE.
  sigset_t pipeSet, oldSet, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  // SIGPIPE is blocked for this thread only and the old mask is kept so that it can be restored
  // after the writes.
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  sigpending(&pending);
  // A SIGPIPE already pending before the write is not ours and is left alone; only one raised by
  // this write is taken away below.
  bool wasPending = sigismember(&pending, SIGPIPE) == 1;

  bool ok = true;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE && !wasPending) {
        timespec zero{};
        // A zero timeout only polls: it takes the pending SIGPIPE so that restoring the mask does
        // not deliver it. The loop is retried on EINTR.
        while (sigtimedwait(&pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  return ok;
}

}  // namespace

// A value is left as it is only when it is at most 900 bytes, all printable ASCII and free of
// "=?". Anything else, even a long ASCII value, is encoded.
std::string encodeHeaderText(const std::string& utf8) {
  bool plain = utf8.size() <= 900;
  for (unsigned char c : utf8)
    if (c < 0x20 || c >= 0x7F) plain = false;
  // "=?" in a plain value would read as the start of an encoded word.
  if (plain && utf8.find("=?") == std::string::npos) return utf8;

  // Each word at most 75 characters: 12 of frame, 60 of base64 = 45 bytes, cut between characters.
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t end = std::min(utf8.size(), i + 45);
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split. If a
    // 3-byte character starts at i+44, then end moves from i+45 back to i+44. The end > i+1 bound
    // keeps each piece at least one byte long, so the loop always advances.
    while (end < utf8.size() && end > i + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
      --end;
    // The words are folded with LF and a space because the whole message uses LF line ends.
    if (!out.empty()) out += "\n ";
    out += "=?UTF-8?B?" + base64(utf8.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

bool composeMessage(const std::string& address, const std::string& subject, const std::string& body,
                    const std::string& fromAddress, std::string& message) {
  if (address.empty() || unsafeInHeader(address) || unsafeInHeader(subject) ||
      unsafeInHeader(fromAddress))
    return false;
  // When both fromAddress and the login name are empty, no From or Disposition-Notification-To
  // header is written.
  std::string from = fromAddress.empty() ? loginName() : fromAddress;
  std::string text = toLf(cp932::toUtf8(body));
  // A non-empty body is made to end with LF; an empty body stays empty.
  if (!text.empty() && text.back() != '\n') text += '\n';

  std::string m;
  if (!from.empty()) {
    m += "From: " + encodeHeaderText(kFromName) + " <" + from + ">\n";
    // The notice asks the reader for a receipt.
    m += "Disposition-Notification-To: <" + from + ">\n";
  }
  // The address is converted to UTF-8 but not encoded; only line breaks and NUL have been refused
  // above.
  m += "To: " + cp932::toUtf8(address) + "\n";
  m += "Subject: " + encodeHeaderText(cp932::toUtf8(subject)) + "\n";
  m += "MIME-Version: 1.0\n";
  m += "Content-Type: text/plain; charset=UTF-8\n";
  if (hasLongLine(text)) {
    m += "Content-Transfer-Encoding: base64\n\n";
    std::string encoded = base64(text);
    // The base64 body is cut into lines of 76 characters.
    for (size_t i = 0; i < encoded.size(); i += 76) m += encoded.substr(i, 76) + "\n";
  } else {
    m += "Content-Transfer-Encoding: 8bit\n\n";
    m += text;
  }
  message = std::move(m);
  return true;
}

Result send(const Settings& settings, const std::string& address, const std::string& subject,
            const std::string& body) {
  std::string message;
  // A refused header returns before the wait and before any process is started.
  if (!composeMessage(address, subject, body, settings.fromAddress, message))
    return Result::RefusedHeader;

  if (settings.waitMs > 0) {
    // The settings.sleep hook, when one is set, replaces the real sleep.
    if (settings.sleep) settings.sleep(settings.waitMs);
    else std::this_thread::sleep_for(std::chrono::milliseconds(settings.waitMs));
  }

  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 onto standard input gives the child
  // a copy without that flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return Result::StartFailed;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The child starts with an empty mask and with default SIGPIPE and SIGXFSZ handling, whatever
  // this process has blocked or ignored.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv{const_cast<char*>(settings.program.c_str()), const_cast<char*>("-t"),
                          const_cast<char*>("-oi"), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, settings.program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Closing the parent's read end lets a write fail with EPIPE once the child has stopped reading,
  // instead of blocking.
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return Result::StartFailed;
  }

  bool written = writeAll(fds[1], message);
  // Closing the write end is the end of input that the program reads with "-t".
  close(fds[1]);

  int status = 0;
  pid_t w;
  while ((w = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (w < 0) return Result::ProgramFailed;
  // A failed or killed program outranks a short write, so WriteFailed is returned only after a
  // zero exit.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Result::ProgramFailed;
  return written ? Result::Sent : Result::WriteFailed;
}

}  // namespace mail

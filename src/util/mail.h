#pragma once
// The mail notice, handed to the sendmail interface ("sendmail -t -oi", run without a shell).
// Address, subject and body arrive as code page 932 bytes and go out as UTF-8.
#include <functional>
#include <string>

namespace mail {

struct Settings {
  std::string program = "/usr/sbin/sendmail";
  // Address behind the sender's display name; "" = the login name, which the mail system qualifies.
  std::string fromAddress;
  int waitMs = 5000;
  // Blocks for the given milliseconds before the message is handed over; empty = a real sleep.
  std::function<void(int ms)> sleep;
};

enum class Result {
  Sent,           // sendmail took the message and exited with 0
  RefusedHeader,  // the address or subject holds a line break or NUL, or the address is empty
  StartFailed,    // the program could not be started
  WriteFailed,    // it stopped reading before the whole message was written
  ProgramFailed,  // it exited with a non-zero status or was killed
};

// The sender's display name.
inline constexpr const char* kFromName = "testです";

// The whole message as sendmail reads it (LF line ends). False when a header would be unsafe.
bool composeMessage(const std::string& address, const std::string& subject, const std::string& body,
                    const std::string& fromAddress, std::string& message);

// An RFC 2047 encoded-word sequence (UTF-8, base64) for a header value; plain ASCII that needs no
// encoding comes back as it is. Words are joined by "\n " (folded).
std::string encodeHeaderText(const std::string& utf8);

// Composes the message, waits settings.waitMs, then runs settings.program with "-t" "-oi" and the
// message on its standard input.
Result send(const Settings& settings, const std::string& address, const std::string& subject,
            const std::string& body);

}  // namespace mail

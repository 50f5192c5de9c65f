#pragma once
// The serial line on a POSIX terminal device (a serial port or a pseudo-terminal).
//
// Nothing here blocks: read() and write() return what the device takes at once, and the callers
// wait with their own clock or poll() on nativeHandle(). Every operation on a line that is not
// open does nothing: reads and counts give 0, queries and set-ups give false, write() gives -1.
#include "comm/serial_line.h"

#include <termios.h>

#include <array>
#include <string>

class TermiosLine : public SerialLine {
 public:
  TermiosLine() = default;
  ~TermiosLine() override;
  TermiosLine(const TermiosLine&) = delete;
  TermiosLine& operator=(const TermiosLine&) = delete;

  bool open(const std::string& portName) override;
  int openError() const override { return openError_; }
  bool isOpen() const override { return fd_ >= 0; }
  void close() override;

  LineSettings settings() const override { return settings_; }
  bool applySettings(const LineSettings& s) override;
  bool setQueueSizes(int inBytes, int outBytes) override;
  bool purge() override;

  bool modemStatus(ModemStatus& out) override;
  bool setDtr(bool on) override;
  bool setRts(bool on) override;

  size_t inQueueCount() override;
  size_t outQueueCount() override;

  long read(uint8_t* buf, size_t n) override;
  long write(const uint8_t* buf, size_t n) override;
  bool hungUp() override;
  bool inputBuffered() const override { return inPos_ < inEnd_; }
  bool reportsOutputQueue() const override { return !pseudoTerminal_; }

  // The open descriptor (-1 when closed), for a caller that waits on it with poll().
  int nativeHandle() const { return fd_; }
  int waitHandle() const override { return fd_; }
  // The queue sizes last asked for (termios queues are fixed; the sizes are only remembered).
  int inQueueSize() const { return inQueueSize_; }
  int outQueueSize() const { return outQueueSize_; }

  // "COMn" (n >= 1) is /dev/ttyS(n-1); any other name is used as the device path.
  static std::string devicePath(const std::string& portName);

  // Writes the line format and flow control of s into t, in raw mode. A speed without a B constant
  // (14400) is left out of t and reported through customSpeed. False when s cannot be set here.
  static bool buildTermios(const LineSettings& s, termios& t, bool& customSpeed);

 private:
  bool failOpen(int fd, int err);
  bool setModemLine(int bit, bool on);
  long fill();

  int fd_ = -1;
  int openError_ = 0;
  bool exclusiveSet_ = false;
  bool noModemLines_ = false;  // the device said it has no modem lines
  bool pseudoTerminal_ = false;
  LineSettings settings_;
  int inQueueSize_ = 0;
  int outQueueSize_ = 0;
  // Input taken from the device ahead of the reader: a transfer reads a byte at a time, and one
  // system call for every waiting byte costs more than the line itself.
  static constexpr size_t kReadAhead = 4096;  // the most input taken from the device at once
  std::array<uint8_t, kReadAhead> inBuf_{};
  size_t inPos_ = 0;  // the held input is inBuf_[inPos_, inEnd_)
  size_t inEnd_ = 0;
};

// A speed in baud on an open terminal through termios2 (Linux); false where that is not possible.
bool setTerminalSpeed(int fd, int baud);
// The output speed in baud that the terminal holds; -1 when it cannot be read.
int terminalSpeed(int fd);

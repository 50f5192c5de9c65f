#pragma once
// The serial line as the transfer procedures see it. The program uses the termios back end; tests
// use a fake whose modem lines and incoming bytes they script.
#include <cstddef>
#include <cstdint>
#include <string>

enum class Parity { None, Even, Odd };
enum class StopBits { One, OnePointFive, Two };
enum class LineControl { Unchanged, Off, On, Handshake };

struct LineSettings {
  int baudRate = 9600;                 // 1200 .. 19200, 14400 included
  int dataBits = 8;                    // 7 or 8
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  bool inX = false;                    // the driver sends XOFF/XON as its input queue fills/drains
  bool outX = false;                   // the driver holds output on XOFF until XON
  uint8_t xonChar = 0x11;
  uint8_t xoffChar = 0x13;
  int xonLim = 0;                      // input-queue levels for the driver's own XON/XOFF
  int xoffLim = 0;
  bool ctsFlow = false;                // output waits for CTS
  bool nullStrip = false;              // NUL bytes are dropped on input
  LineControl dtr = LineControl::Unchanged;
  LineControl rts = LineControl::Unchanged;
  int readTimeoutMs = 3000;            // a read waits at most this long for the first byte
};

struct ModemStatus {
  bool cts = false;
  bool dsr = false;
  bool cd = false;
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // Opens the port for exclusive use ("/dev/ttyUSB0", "/dev/pts/5", or "COMn" = /dev/ttyS(n-1)).
  virtual bool open(const std::string& portName) = 0;
  // Why the last open failed, as an errno value; 0 when the line cannot tell.
  virtual int openError() const { return 0; }
  virtual bool isOpen() const = 0;
  virtual void close() = 0;

  // The settings last applied (or the defaults before any); apply fails when the device cannot
  // take a setting (1.5 stop bits on Linux, an unknown speed).
  virtual LineSettings settings() const = 0;
  virtual bool applySettings(const LineSettings& s) = 0;
  virtual bool setQueueSizes(int inBytes, int outBytes) = 0;
  virtual bool purge() = 0;                        // drops both queues

  // False when the device has no readable modem lines (a pseudo-terminal).
  virtual bool modemStatus(ModemStatus& out) = 0;
  virtual bool setDtr(bool on) = 0;
  virtual bool setRts(bool on) = 0;

  // Bytes waiting in the input queue / still to leave the output queue; 0 when it cannot be read.
  virtual size_t inQueueCount() = 0;
  virtual size_t outQueueCount() = 0;

  // Reads up to n bytes that are waiting, without blocking; -1 on a line failure.
  virtual long read(uint8_t* buf, size_t n) = 0;
  // Writes up to n bytes; returns how many were accepted (possibly fewer), -1 on a line failure.
  virtual long write(const uint8_t* buf, size_t n) = 0;
  // The other side has gone for good (a hang-up: the adapter was pulled, the pseudo-terminal's
  // other end closed); bytes still waiting can be read, but no more will come.
  virtual bool hungUp() { return false; }
  // Input that the line has already taken from the device and holds for read(): poll() on the
  // wait handle does not see it.
  virtual bool inputBuffered() const { return false; }
  // False for a device that buffers whatever it is given and never reports an output queue (a
  // pseudo-terminal): there a writer gains nothing by handing over its bytes one at a time.
  virtual bool reportsOutputQueue() const { return true; }

  // A descriptor that poll() reports readable when input waits and writable when a write would be
  // taken; -1 when the line has none (then its waiters sleep in short steps).
  virtual int waitHandle() const { return -1; }
};

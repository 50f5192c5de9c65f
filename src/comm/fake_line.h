#pragma once
// A serial line for tests: the test plays the NC. It scripts the bytes that arrive (now, after the
// program has written a number of bytes, or at a time of the test's clock), the modem lines, how the
// output queue drains and how writes fail, and reads back every byte written and how often each
// operation was called. It keeps the termios line's rules: nothing works before open(), write()
// gives -1 on a closed or failed line, and the same settings are refused.
#include "comm/serial_line.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class FakeLine : public SerialLine {
 public:
  struct Calls {
    long open = 0, close = 0, applySettings = 0, setQueueSizes = 0, purge = 0;
    long modemStatus = 0, setDtr = 0, setRts = 0;
    long inQueueCount = 0, outQueueCount = 0, read = 0, write = 0;
  };
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  // --- SerialLine
  bool open(const std::string& portName) override;
  bool isOpen() const override { return open_; }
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

  // --- the NC's side
  void queueIncoming(std::string_view bytes);
  // Readable once writtenTotal() has reached the count.
  void queueIncomingAfterWritten(uint64_t writtenCount, std::string_view bytes);
  // Readable once the clock (setClock) reads timeMs or later.
  void queueIncomingAt(int64_t timeMs, std::string_view bytes);
  void setModem(ModemStatus m) { modem_ = m; }
  void setModemReadable(bool readable) { modemReadable_ = readable; }
  void setModemAfterWritten(uint64_t writtenCount, ModemStatus m);
  void setModemAt(int64_t timeMs, ModemStatus m);
  // The test's fake clock, read before each query of the line to release timed events.
  void setClock(std::function<int64_t()> nowMs) { clock_ = std::move(nowMs); }
  // Called at the start of every query (inQueueCount, outQueueCount, modemStatus, read), so a test
  // can act on the line while the code under test polls it.
  void setPollHook(std::function<void(FakeLine&)> hook) { pollHook_ = std::move(hook); }

  // --- output behaviour
  // 0: written bytes leave at once; n > 0: outQueueCount() reports them for n polls after the last
  // write; -1: they never leave (a port that stopped sending).
  void setDrainPolls(int polls) { drainPolls_ = polls; }
  // A write takes at most this many bytes (0: none, as a full queue).
  void setWriteChunk(size_t maxPerCall) { writeChunk_ = maxPerCall; }
  // The descriptor that waiters are to sleep on while the line is open (-1: none).
  void setWaitHandle(int fd) { waitHandle_ = fd; }
  int waitHandle() const override { return open_ ? waitHandle_ : -1; }
  // Pretends input already taken from the device (a read-ahead), which the wait handle does not show.
  void setInputBuffered(bool held) { inputBuffered_ = held; }
  bool inputBuffered() const override { return open_ && inputBuffered_; }
  // Pretends a device that reports no output queue (a pseudo-terminal).
  void setReportsOutputQueue(bool reports) { reportsOutputQueue_ = reports; }
  bool reportsOutputQueue() const override { return reportsOutputQueue_; }
  // Once writtenTotal() has reached the count, write() fails with -1 (the line dropped); a write
  // that crosses the count takes the bytes up to it.
  void failWritesAfter(uint64_t writtenCount) { failAfter_ = writtenCount; }
  // read() fails with -1 from now on (or no longer).
  void setReadFails(bool fails) { readFails_ = fails; }
  // error: the errno value that openError() then gives.
  void setOpenFails(bool fails, int error = 0) {
    openFails_ = fails;
    openError_ = error;
  }
  int openError() const override { return openFails_ ? openError_ : 0; }
  // The NC's side goes away once the bytes queued so far have been read (or no longer).
  void setHangUp(bool gone) { hangUp_ = gone; }
  void setApplyFails(bool fails) { applyFails_ = fails; }
  void setPurgeFails(bool fails) { purgeFails_ = fails; }
  // Off: written bytes are counted but not kept.
  void setRecordWrites(bool record) { recordWrites_ = record; }

  // --- what happened
  const std::string& written() const { return written_; }
  void clearWritten() { written_.clear(); }
  uint64_t writtenTotal() const { return writtenTotal_; }
  size_t pendingIncoming() const { return incoming_.size() - readPos_; }
  const std::string& portName() const { return portName_; }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  int inQueueSize() const { return inQueueSize_; }
  int outQueueSize() const { return outQueueSize_; }
  const Calls& calls() const { return calls_; }

 private:
  struct Event {
    bool byTime = false;
    uint64_t written = 0;
    int64_t timeMs = 0;
    std::string bytes;
    bool setsModem = false;
    ModemStatus modem;
  };
  void addEvent(Event e);
  void poll();
  void releaseDue();

  bool open_ = false;
  bool hangUp_ = false;
  std::string portName_;
  LineSettings settings_;
  int inQueueSize_ = 0;
  int outQueueSize_ = 0;
  bool dtr_ = false;
  bool rts_ = false;

  std::string incoming_;
  size_t readPos_ = 0;
  ModemStatus modem_{true, true, true};
  bool modemReadable_ = true;
  std::vector<Event> events_;
  uint64_t nextWrittenEvent_ = kNever;
  bool hasTimedEvents_ = false;
  std::function<int64_t()> clock_;
  std::function<void(FakeLine&)> pollHook_;
  bool inHook_ = false;

  std::string written_;
  uint64_t writtenTotal_ = 0;
  bool recordWrites_ = true;
  size_t outPending_ = 0;
  int drainPolls_ = 0;
  int waitHandle_ = -1;
  bool inputBuffered_ = false;
  bool reportsOutputQueue_ = true;
  int drainLeft_ = 0;
  size_t writeChunk_ = std::numeric_limits<size_t>::max();
  uint64_t failAfter_ = kNever;
  bool readFails_ = false;
  bool openFails_ = false;
  int openError_ = 0;
  bool applyFails_ = false;
  bool purgeFails_ = false;

  Calls calls_;
};

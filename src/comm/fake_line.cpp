/*
 * Simulates a serial line in memory for tests. Every SerialLine call is counted and acts on plain
 * fields. Incoming bytes sit in one string that is read from readPos_, and scripted events wait in
 * events_ until releaseDue moves their bytes and modem state in. Writes drive the written-count
 * events. The queries (inQueueCount, outQueueCount, modemStatus, read, hungUp) first run poll,
 * which calls the test's hook and releases timed events by the test clock.
 */
#include "comm/fake_line.h"

#include "comm/line_support.h"

#include <algorithm>
#include <cstring>

bool FakeLine::open(const std::string& portName) {
  ++calls_.open;
  portName_ = portName;
  // A failed open is still counted and keeps the port name; the line stays closed, so later calls
  // act as on a closed line.
  if (openFails_) return false;
  open_ = true;
  return true;
}

void FakeLine::close() {
  ++calls_.close;
  open_ = false;
  // Closing drops pending output but leaves queued incoming bytes for the next open.
  outPending_ = 0;
}

bool FakeLine::applySettings(const LineSettings& s) {
  ++calls_.applySettings;
  if (!open_ || applyFails_ || !lineSettingsSupported(s)) return false;
  settings_ = s;
  // Unchanged keeps the current level; any value other than Off raises the line.
  if (s.dtr != LineControl::Unchanged) dtr_ = s.dtr != LineControl::Off;
  if (s.rts != LineControl::Unchanged) rts_ = s.rts != LineControl::Off;
  return true;
}

bool FakeLine::setQueueSizes(int inBytes, int outBytes) {
  ++calls_.setQueueSizes;
  if (!open_) return false;
  inQueueSize_ = inBytes;
  outQueueSize_ = outBytes;
  return true;
}

bool FakeLine::purge() {
  ++calls_.purge;
  if (!open_ || purgeFails_) return false;
  incoming_.clear();
  readPos_ = 0;
  outPending_ = 0;
  return true;
}

bool FakeLine::modemStatus(ModemStatus& out) {
  ++calls_.modemStatus;
  poll();
  if (!open_ || !modemReadable_) return false;
  out = modem_;
  return true;
}

bool FakeLine::setDtr(bool on) {
  ++calls_.setDtr;
  if (!open_) return false;
  dtr_ = on;
  return true;
}

bool FakeLine::setRts(bool on) {
  ++calls_.setRts;
  if (!open_) return false;
  rts_ = on;
  return true;
}

size_t FakeLine::inQueueCount() {
  ++calls_.inQueueCount;
  poll();
  return open_ ? pendingIncoming() : 0;
}

size_t FakeLine::outQueueCount() {
  ++calls_.outQueueCount;
  poll();
  if (!open_ || outPending_ == 0) return 0;
  // With -1 the bytes stay pending forever. With n > 0 each write resets drainLeft_ to n, so after
  // writing 5 bytes with n = 2, three polls return 5, 5, then 0.
  if (drainPolls_ < 0) return outPending_;
  if (drainLeft_ > 0) {
    --drainLeft_;
    return outPending_;
  }
  outPending_ = 0;
  return 0;
}

long FakeLine::read(uint8_t* buf, size_t n) {
  ++calls_.read;
  poll();
  if (!open_) return 0;
  if (readFails_) return -1;
  size_t take = std::min(n, pendingIncoming());
  const char* src = incoming_.data() + readPos_;
  readPos_ += take;
  size_t kept = take;
  // Null stripping drops zero bytes after they leave the queue, so the count returned can be below
  // the count taken: "A\0B" read with n = 3 returns 2.
  if (settings_.nullStrip) {
    kept = 0;
    for (size_t i = 0; i < take; ++i) {
      if (src[i] != 0) buf[kept++] = static_cast<uint8_t>(src[i]);
    }
  } else if (take > 0) {
    std::memcpy(buf, src, take);
  }
  // Drop what has been read once it is most of the buffer, so queuing stays linear.
  if (readPos_ == incoming_.size()) {
    incoming_.clear();
    readPos_ = 0;
  } else if (readPos_ > 4096 && readPos_ * 2 > incoming_.size()) {
    incoming_.erase(0, readPos_);
    readPos_ = 0;
  }
  return static_cast<long>(kept);
}

long FakeLine::write(const uint8_t* buf, size_t n) {
  ++calls_.write;
  if (!open_) return -1;
  // With failAfter_ = 10 and 8 bytes already written, a 5-byte write takes 2, and the next write
  // gets -1.
  if (writtenTotal_ >= failAfter_) return -1;
  size_t take = std::min(n, writeChunk_);
  if (failAfter_ - writtenTotal_ < take) take = static_cast<size_t>(failAfter_ - writtenTotal_);
  // A write chunk of 0 takes nothing and returns 0 without counting anything, as a full queue
  // would.
  if (take == 0) return 0;
  if (recordWrites_) written_.append(reinterpret_cast<const char*>(buf), take);
  writtenTotal_ += take;
  if (drainPolls_ != 0) {
    outPending_ += take;
    drainLeft_ = drainPolls_;
  }
  // Written-count events fire inside the write that reaches them, so the scripted reply is
  // readable by the next read.
  if (writtenTotal_ >= nextWrittenEvent_) releaseDue();
  return static_cast<long>(take);
}

void FakeLine::queueIncoming(std::string_view bytes) { incoming_.append(bytes); }

void FakeLine::queueIncomingAfterWritten(uint64_t writtenCount, std::string_view bytes) {
  Event e;
  e.written = writtenCount;
  e.bytes = bytes;
  addEvent(std::move(e));
}

void FakeLine::queueIncomingAt(int64_t timeMs, std::string_view bytes) {
  Event e;
  e.byTime = true;
  e.timeMs = timeMs;
  e.bytes = bytes;
  addEvent(std::move(e));
}

void FakeLine::setModemAfterWritten(uint64_t writtenCount, ModemStatus m) {
  Event e;
  e.written = writtenCount;
  e.setsModem = true;
  e.modem = m;
  addEvent(std::move(e));
}

void FakeLine::setModemAt(int64_t timeMs, ModemStatus m) {
  Event e;
  e.byTime = true;
  e.timeMs = timeMs;
  e.setsModem = true;
  e.modem = m;
  addEvent(std::move(e));
}

void FakeLine::addEvent(Event e) {
  events_.push_back(std::move(e));
  releaseDue();
}

void FakeLine::poll() {
  // A hook that itself queries the line does not call itself again.
  if (pollHook_ && !inHook_) {
    inHook_ = true;
    pollHook_(*this);
    inHook_ = false;
  }
  if (hasTimedEvents_) releaseDue();
}

void FakeLine::releaseDue() {
  const bool haveClock = static_cast<bool>(clock_);
  // Without a clock, no timed event is ever due.
  const int64_t now = haveClock ? clock_() : 0;
  // Both are rebuilt below from the events that are still waiting.
  nextWrittenEvent_ = kNever;
  hasTimedEvents_ = false;
  // Events fire in the order they were scripted; the kept ones stay in that order.
  size_t kept = 0;
  for (size_t i = 0; i < events_.size(); ++i) {
    Event& e = events_[i];
    const bool due = e.byTime ? (haveClock && now >= e.timeMs) : writtenTotal_ >= e.written;
    if (due) {
      incoming_.append(e.bytes);
      if (e.setsModem) modem_ = e.modem;
      continue;
    }
    if (e.byTime) {
      hasTimedEvents_ = true;
    } else {
      nextWrittenEvent_ = std::min(nextWrittenEvent_, e.written);
    }
    if (kept != i) events_[kept] = std::move(e);
    ++kept;
  }
  events_.resize(kept);
}

bool FakeLine::hungUp() {
  poll();
  return open_ && hangUp_;
}

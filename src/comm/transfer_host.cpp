/*
 * Gives default versions of TransferHost's optional hooks and builds the local time from the
 * system clock with localtime_r.
 */
#include "comm/transfer_host.h"

#include <algorithm>

#include <chrono>
#include <thread>

#include <ctime>

LocalDateTime SystemLocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalDateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  return d;
}

int64_t TransferHost::editorTextBytes() {
  const int n = editorLineCount();
  int64_t total = 0;
  for (int i = 0; i < n; ++i) total += static_cast<int64_t>(editorLine(i).size());
  // Each of the n - 1 line breaks counts two bytes: lines "AB" and "C" give 3 + 2 = 5.
  return n > 0 ? total + 2 * static_cast<int64_t>(n - 1) : 0;
}

std::string TransferHost::editorLineLacks(int) { return {}; }

int TransferHost::nextLineLacking(int from) {
  const int n = editorLineCount();
  for (int i = std::max(from, 0); i < n; ++i)
    if (!editorLineLacks(i).empty()) return i;
  return -1;
}

void TransferHost::waitForHandle(int, bool, int) { sleepMs(1); }

// Waits in slices of at most 50 ms and checks stop before each one: a wait of 120 ms sleeps 50, 50
// and 20. Because stop is checked first, it is still called once when ms is 0 or less.
bool TransferHost::sleepMsUnless(int ms, const std::function<bool()>& stop) {
  constexpr int64_t kSliceMs = 50;
  const int64_t end = monotonicMs() + ms;
  for (;;) {
    if (stop()) return true;
    const int64_t left = end - monotonicMs();
    if (left <= 0) return false;
    sleepMs(static_cast<int>(std::min(left, kSliceMs)));
  }
}

void TransferHost::sleepUs(int us) {
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

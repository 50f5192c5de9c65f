/*
 * Keeps the send's shared progress counters and turns them into status-bar texts. A detached
 * worker runs EstimateRemaining against the counters while the send updates them, and the text
 * functions only format the values they are given.
 */
#include "comm/send_progress.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

TSendProgress SendProgress;

void EstimateRemaining(TSendProgress& p) {
  // One snapshot of each counter: the send may add a line meanwhile.
  const int64_t total = p.TotalBytes.load(std::memory_order_relaxed);
  const int64_t sent = p.SentBytes.load(std::memory_order_relaxed);
  const int64_t last = p.LastSample.load(std::memory_order_relaxed);
  // Ten bytes or fewer of change leave the estimate alone, which also keeps the divisor at least 1
  // in size. Example: total 10000, sent 4000 and last 3000 give 6000 / 100 = 60 seconds.
  if (std::llabs(last - sent) <= 10) return;
  int64_t seconds = (total - sent) / ((sent - last) / 10);
  if (seconds > std::numeric_limits<int32_t>::max()) seconds = std::numeric_limits<int32_t>::max();
  if (seconds < std::numeric_limits<int32_t>::min()) seconds = std::numeric_limits<int32_t>::min();
  p.RemainingSeconds.store(static_cast<int32_t>(seconds), std::memory_order_relaxed);
  p.LastSample.store(static_cast<int32_t>(sent), std::memory_order_relaxed);
}

void TSendTime::Start(TSendProgress& progress) {
  // The lambda holds progress by reference, so it must outlive the thread; the global SendProgress
  // default does.
  std::thread([&progress] { TSendTime(progress).Execute(); }).detach();
}

std::string GroupedDigits(int64_t n) {
  const bool negative = n < 0;
  // Negating as unsigned avoids overflow on the most negative int64. A comma goes before each
  // digit that has a multiple of three digits after it, so 1234567 gives 1,234,567.
  uint64_t v = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  std::string digits = std::to_string(v);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (negative) out += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string RemainingSizeText(int64_t bytes, bool metres) {
  if (bytes < 0) bytes = 0;
  if (!metres) return GroupedDigits(bytes) + "ﾊﾞｲﾄ";
  // Hundredths of a metre, rounded half away from zero as the format rounds.
  const int64_t cents = std::llround(static_cast<double>(bytes) * 0.254);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return std::string(buf) + "ﾒｰﾄﾙ";
}

std::string RemainingTimeText(int64_t s) {
  if (s < 0) s = 0;
  char buf[64];
  // 3725 s shows as 1時02分, since the seconds are dropped above an hour.
  if (s >= 3600)
    std::snprintf(buf, sizeof buf, "(約 %lld時%02lld分)", static_cast<long long>(s / 3600),
                  static_cast<long long>((s % 3600) / 60));
  else if (s >= 60)
    std::snprintf(buf, sizeof buf, "(約 %lld分%02lld秒)", static_cast<long long>(s / 60),
                  static_cast<long long>(s % 60));
  else
    std::snprintf(buf, sizeof buf, "(約 %lld秒)", static_cast<long long>(s));
  return buf;
}

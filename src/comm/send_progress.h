#pragma once
// How far a send has come and how long it still needs: the four counters that the send shares
// with the remaining-time worker, the worker itself, and the texts of the transfer status bar.
#include <atomic>
#include <cstdint>
#include <string>

// Shared without a lock between the send (GUI thread) and the estimate workers; each counter is
// read and written whole.
struct TSendProgress {
  std::atomic<int32_t> TotalBytes{0};        // the text's length minus 1 at the start of a pass
  std::atomic<int32_t> SentBytes{0};         // bytes of the text sent so far in the pass
  std::atomic<int32_t> LastSample{0};        // SentBytes at the last estimate
  std::atomic<int32_t> RemainingSeconds{0};  // the last estimate
};

extern TSendProgress SendProgress;

// One estimate: when more than 10 bytes went out since the last sample, the remaining seconds
// become the bytes still to send divided by a tenth of the bytes sent since then (one tick is
// 10 s), and the sample moves on; otherwise nothing changes. Integer divisions toward zero.
void EstimateRemaining(TSendProgress& p);

// The worker that Timer2 starts every 10 s.
class TSendTime {
 public:
  explicit TSendTime(TSendProgress& progress = SendProgress) : progress_(progress) {}
  // The estimate, once.
  void Execute() { EstimateRemaining(progress_); }
  // Runs one estimate on a thread of its own; nothing waits for it and it frees itself.
  static void Start(TSendProgress& progress = SendProgress);

 private:
  TSendProgress& progress_;
};

// "1,234,567" : the digits of n in groups of three (FormatFloat "###,###,##0").
std::string GroupedDigits(int64_t n);
// The remaining amount: "1,234ﾊﾞｲﾄ", or with metres "3.13ﾒｰﾄﾙ" (a byte is 0.00254 m of tape).
// A negative amount shows as 0.
std::string RemainingSizeText(int64_t bytes, bool metres);
// "(約 1時02分)", "(約 2分05秒)", "(約 7秒)"; a negative estimate shows as 0 seconds.
std::string RemainingTimeText(int64_t seconds);

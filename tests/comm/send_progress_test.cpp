/*
 * Checks the send-progress helpers: the remaining-time estimate that TSendTime makes from the
 * bytes sent since the last sample, the same step run through Start on a worker thread, and the
 * texts shown for remaining time, remaining size and the repeat count.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "comm/send_procedure.h"
#include "comm/send_progress.h"

namespace {

// One estimate step: the progress fields before Execute, and the remaining seconds and last sample
// expected after it.
struct EstimateCase {
  int total, sent, last, remainingBefore;
  int remaining, lastAfter;
};

TEST(SendEstimate, RateOfTheLastTickGivesTheRemainingSeconds) {
  // The estimate takes the bytes sent since LastSample, divides them by 10 to get a whole-number
  // rate and divides the bytes left by that rate. For example, 1,000 bytes give a rate of 100, and
  // 9,000 / 100 = 90. A gain of 10 or fewer leaves both fields alone. Past the end, the bytes left
  // are -200 and the rate is 30, so the result is -6. When the last sample is above the bytes
  // sent, the rate is -1 and the result is -985.
  const EstimateCase cases[] = {
      {10000, 1000, 0, 5, 90, 1000},        // 1,000 bytes in 10 s, 9,000 left
      {10000, 1005, 1000, 90, 90, 1000},    // 5 bytes in a tick: nothing changes
      {10000, 1010, 1000, 90, 90, 1000},    // exactly 10: still nothing
      {10000, 1011, 1000, 90, 8989, 1011},  // 11 bytes: one byte a second
      {10000, 1019, 1000, 90, 8981, 1019},  // the tenth is truncated
      {100, 300, 0, 5, -6, 300},            // past the counted end
      {1000, 15, 30, 5, -985, 15},           // fewer than the last sample: the divisor is negative
  };
  for (const EstimateCase& c : cases) {
    TSendProgress p;
    p.TotalBytes = c.total;
    p.SentBytes = c.sent;
    p.LastSample = c.last;
    p.RemainingSeconds = c.remainingBefore;
    // Execute runs one step on this thread, so the fields can be read right after it.
    TSendTime(p).Execute();
    EXPECT_EQ(p.RemainingSeconds, c.remaining) << c.sent << " " << c.last;
    EXPECT_EQ(p.LastSample, c.lastAfter) << c.sent << " " << c.last;
  }
}

TEST(SendEstimate, WorkerRunsOnItsOwnThread) {
  static TSendProgress p;  // outlives the detached worker
  p.TotalBytes = 10000;
  p.SentBytes = 1000;
  p.LastSample = 0;
  p.RemainingSeconds = 0;
  TSendTime::Start(p);
  // Polls for up to about 5,000 ms for the worker to move LastSample, so a worker that never runs
  // fails the checks instead of hanging the test.
  for (int i = 0; i < 5000 && p.LastSample != 1000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(p.LastSample, 1000);
  EXPECT_EQ(p.RemainingSeconds, 90);
}

// Seconds alone up to 59. From 60 to 3599 it shows minutes and two-digit seconds. From 3600 on it
// shows hours and two-digit minutes and drops the seconds, so 3725 shows 1 hour 02. Hours are not
// capped, and negative values show as 0 seconds.
TEST(SendProgressTexts, RemainingTime) {
  const std::pair<int, std::string> cases[] = {
      {3725, "(約 1時02分)"}, {125, "(約 2分05秒)"}, {7, "(約 7秒)"},       {0, "(約 0秒)"},
      {59, "(約 59秒)"},      {60, "(約 1分00秒)"}, {3599, "(約 59分59秒)"}, {3600, "(約 1時00分)"},
      {360000, "(約 100時00分)"}, {-5, "(約 0秒)"},
  };
  for (const auto& [s, text] : cases) EXPECT_EQ(RemainingTimeText(s), text) << s;
}

TEST(SendProgressTexts, RemainingSize) {
  const std::tuple<int64_t, bool, std::string> cases[] = {
      {0, false, "0ﾊﾞｲﾄ"},
      {999, false, "999ﾊﾞｲﾄ"},
      {1000, false, "1,000ﾊﾞｲﾄ"},
      {1234567, false, "1,234,567ﾊﾞｲﾄ"},
      {2147483647, false, "2,147,483,647ﾊﾞｲﾄ"},
      {-3, false, "0ﾊﾞｲﾄ"},
      {0, true, "0.00ﾒｰﾄﾙ"},
      {1000, true, "2.54ﾒｰﾄﾙ"},
      {2, true, "0.01ﾒｰﾄﾙ"},
      {100000, true, "254.00ﾒｰﾄﾙ"},
      {-3, true, "0.00ﾒｰﾄﾙ"},
  };
  for (const auto& [bytes, metres, text] : cases) EXPECT_EQ(RemainingSizeText(bytes, metres), text) << bytes;
}

// The count is zero-padded to three digits, and wider counts are not cut.
TEST(SendProgressTexts, RepeatCount) {
  EXPECT_EQ(RepeatCountText(1), "送信:001");
  EXPECT_EQ(RepeatCountText(12), "送信:012");
  EXPECT_EQ(RepeatCountText(1000), "送信:1000");
}

}  // namespace

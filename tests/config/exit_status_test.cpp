#include "config/exit_status.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using config::CommandLineResult;
using config::RunExitStatus;

namespace {

// What a run's command line asked for, what became of its transfers, and the status it exits with.
struct Case {
  const char* name = "";
  bool asked = false;    // a send or receive parameter
  bool close = false;    // "END"
  bool failed = false;   // a request that could not be taken
  bool joinedIncomplete = false;
  std::vector<std::optional<bool>> transfers{};  // each transfer: its ending, or none (refused)
  int status = 0;
};

const Case kCases[] = {
    {.name = "NothingAsked"},
    {.name = "NothingAskedTransferFails", .transfers = {false}},
    {.name = "BadSetWithoutEndOrTransfer", .failed = true},
    {.name = "SendCompleted", .asked = true, .close = true, .transfers = {true}, .status = 0},
    {.name = "SendFailed", .asked = true, .close = true, .transfers = {false}, .status = 1},
    {.name = "WithoutEndCompleted", .asked = true, .transfers = {true}, .status = 0},
    {.name = "WithoutEndFailed", .asked = true, .transfers = {false}, .status = 1},
    // Closed by hand after a transfer that stopped: a later transfer does not make up for it.
    {.name = "FailedThenOneByHand", .asked = true, .close = true, .transfers = {false, true}, .status = 1},
    {.name = "CompletedThenOneByHandFails", .asked = true, .transfers = {true, false}, .status = 0},
    {.name = "RefusedThenOneByHand", .asked = true, .close = true, .transfers = {std::nullopt, true}, .status = 1},
    {.name = "NeverStarted", .asked = true, .close = true, .status = 1},
    {.name = "MissingFileToSend", .asked = true, .close = true, .failed = true, .status = 1},
    {.name = "BadSetThenCompleted", .asked = true, .close = true, .failed = true, .transfers = {true}, .status = 1},
    {.name = "JoinedSendIncomplete", .asked = true, .close = true, .joinedIncomplete = true, .transfers = {true},
     .status = 1},
    // "END" alone asks to close after the run's first transfer, which the operator starts.
    {.name = "EndAloneCompleted", .close = true, .transfers = {true}, .status = 0},
    {.name = "EndAloneNoTransfer", .close = true, .status = 1},
};

class ExitStatusCases : public ::testing::TestWithParam<Case> {};

TEST_P(ExitStatusCases, Status) {
  const Case& c = GetParam();
  CommandLineResult r;
  r.TransferAsked = c.asked;
  r.CloseAfterTransfer = c.close;
  r.RequestFailed = c.failed;
  RunExitStatus status;
  status.commandLineRead(r, c.joinedIncomplete);
  for (const std::optional<bool>& ending : c.transfers) {
    if (ending) status.transferEnded(*ending);
    status.transferOver();
  }
  EXPECT_EQ(status.status(), c.status);
}

INSTANTIATE_TEST_SUITE_P(All, ExitStatusCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

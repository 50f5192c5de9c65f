#include "config/exit_status.h"

namespace config {

void RunExitStatus::commandLineRead(const CommandLineResult& r, bool joinedIncomplete) {
  if (!r.TransferAsked && !r.CloseAfterTransfer) return;
  status_ = 1;
  // A part that could not be carried out stays failed whatever the transfer does.
  awaiting_ = !r.RequestFailed && !joinedIncomplete;
}

void RunExitStatus::transferEnded(bool completed) {
  if (!awaiting_) return;
  awaiting_ = false;
  if (completed) status_ = 0;
}

}  // namespace config

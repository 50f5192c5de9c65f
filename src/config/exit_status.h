#pragma once
// The program's exit status. A command line that asks for a transfer or for the close after one
// ("END") is done only when the first transfer of the run completes: such a run exits 0 then and 1
// otherwise, also when the window is closed by hand after a transfer that stopped and left it open.
// A run whose command line asks for neither exits 0.
#include "config/command_line.h"

namespace config {

class RunExitStatus {
 public:
  // After the command line has been read. joinedIncomplete: a part of the joined send could not
  // be read or the joined-send file not written, so it does not hold what the parameters named.
  void commandLineRead(const CommandLineResult& r, bool joinedIncomplete = false);
  // Every ending of a transfer; the first one after the command line decides.
  void transferEnded(bool completed);
  // The first transfer attempt is over; one that reached no ending (refused before it began, its
  // dialog cancelled) did not complete.
  void transferOver() { awaiting_ = false; }

  int status() const { return status_; }

 private:
  int status_ = 0;
  bool awaiting_ = false;
};

}  // namespace config

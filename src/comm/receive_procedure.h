#pragma once
// The receive procedure (TMainForm::ReceiveData): opens the port for a receive, waits for the NC's
// start character, assembles the decoded bytes into lines, appends them to the target file every
// 1,000 lines and at the end, keeps the NC from overrunning the input queue with DC3 and DC1, and
// takes exactly one ending (normal, abort or error), which writes the "_R.log" file, closes the port
// and starts the finishing timer.
//
// The procedure keeps only the lines of the current chunk; older lines are in the target file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/comm_engine.h"
#include "comm/receive_host.h"
#include "config/comm_setting.h"
#include "config/options.h"

enum class ReceiveEnding {
  Normal,   // the target holds the program; TTransferState::ReceivedPending is set
  Aborted,  // the target is as it was before the receive; a new document was started
  Error,    // the whole lines appended, if any, are in the target when it is new, else beside it
            // (the target keeps its old content); a new document was started, which after a file
            // error holds every received line, not saved
};

// Why the receive ended.
enum class ReceiveCause {
  NcPercent,          // the NC's "%" (also a "%" in a completed line)
  NcEndSignal,        // DC4 from the NC
  DsrOff,             // DSR went off with the DSR option on
  InvalidCharacter,   // a byte outside the NC character set cut the data short (not in ASCII)
  NcCancel,           // CAN from the NC cut the data short
  OperatorKept,       // the operator aborted and the option keeps what was received
  OperatorAbort,      // the operator aborted (before the start character or during the data)
  PortFailed,         // the port could not be opened or set up
  ControlWriteStopped,  // the DC3 or DC1 write reported a stop
  LineFailed,         // the line went away (the NC's side hung up, the adapter was pulled)
  FileFailed,         // the target could not be created or written
  Exception,          // anything else that went wrong
};

struct ReceiveResult {
  ReceiveEnding Ending = ReceiveEnding::Error;
  ReceiveCause Cause = ReceiveCause::Exception;
  bool ClosingDc4Stopped = false;  // the closing DC4 of a normal end reported a stop
  bool CloseRequested = false;     // the window was asked to close (close-after-transfer)
};

// Whether a name that the NC sent may name the received file inside the chosen folder: not empty,
// not "." or "..", no "/", "\" or ":", and not the temporary file's own name.
bool OspFileNameAllowed(const std::string& nameUtf8);
// The name the received file takes: the NC's name with ".MIN" when it has no ".", without blanks.
std::string OspSaveName(const std::string& ospFileNameUtf8);

class TReceiveProcedure {
 public:
  // The engine brings the line, the host (pump, clock, transfer display) and TTransferState.
  TReceiveProcedure(TCommEngine& engine, ReceiveView& view);

  // TMainForm::ReceiveData. Expects TTransferState::TransferFile, the first lines of
  // TTransferState::LogText, an empty editor and the locked window from its caller. set is the
  // current setting set (number setNo); options the program's options. Never throws; the port is
  // closed when it returns.
  ReceiveResult ReceiveData(const TCommSetting& set, int setNo, const TOptionValues& options);
  // The same for the current set and the program's options.
  ReceiveResult ReceiveData();

  // Completed lines kept before they are appended to the target.
  static constexpr int kChunkLines = 1000;

  // Diagnostics: the largest chunk kept (bytes of its lines with their line ends) and the number of
  // chunk appends made, by the last receive.
  size_t PeakChunkBytes() const { return peakChunkBytes_; }
  int ChunkAppends() const { return chunkAppends_; }

 private:
  class Run;

  TCommEngine& engine_;
  ReceiveView& view_;
  size_t peakChunkBytes_ = 0;
  int chunkAppends_ = 0;
};

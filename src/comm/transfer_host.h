#pragma once
// What the transfer procedures need from the window that runs them. The program implements it
// on the main window; tests use FakeTransferHost. Message boxes and questions do not pass through
// here: they go through prompts() (util/prompts.h).
//
// Everything is called on the GUI thread, from inside the transfer. The abort request is not the
// host's: the abort button and the ESC hook set TTransferState::AbortRequested, and the transfer
// sees it after processMessages() or sleepMs() has let those handlers run.
#include <cstdint>
#include <optional>
#include <string>

#include "util/window_bounds.h"

struct LocalDateTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The local time of day from the system clock.
LocalDateTime SystemLocalNow();

enum class LampColor { Blue, Red };

class TransferHost {
 public:
  virtual ~TransferHost() = default;

  // --- events and time
  // Runs the events that are pending (abort button, ESC, timers, repaints) and returns.
  virtual void processMessages() = 0;
  // Milliseconds of a monotonic clock.
  virtual int64_t monotonicMs() = 0;
  // Returns after ms milliseconds, processing events meanwhile without keeping a CPU core busy.
  virtual void sleepMs(int ms) = 0;
  // The local date and time for log lines and the mail notice.
  virtual LocalDateTime now() { return SystemLocalNow(); }

  // --- transfer display
  // Panel 0..6 of the transfer status bar (UTF-8); shown at once.
  virtual void setTransferStatus(int panel, const std::string& text) = 0;
  // The DSR lamp's font colour: blue while DSR is on, red while it is off.
  virtual void setDsrLamp(LampColor color) = 0;
  // The CTS lamp's text: " ●" while CTS is on, " ○" while it is off.
  virtual void setCtsLamp(const std::string& text) = 0;
  // The transfer label above the editor (UTF-8).
  virtual void setTransferLabel(const std::string& text) = 0;
  // The transfer's progress bar.
  virtual void setProgressRange(int minimum, int maximum) = 0;
  virtual void setProgressPosition(int position) = 0;

  // --- dialogs
  // The main window's Top, Left, Height and Width now.
  virtual TWindowBounds mainWindowBounds() = 0;
  // Shows the port-switch dialog modally (placed from SavedMainBounds); the typed number when it
  // was closed with its ＯＮ button, nothing when it was cancelled or closed.
  virtual std::optional<std::string> askAutoSelectNumber() = 0;

  // --- the document
  virtual int editorLineCount() = 0;
  // Line `index` (0-based) as code page 932 bytes, without its line break.
  virtual std::string editorLine(int index) = 0;
};

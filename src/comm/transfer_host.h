#pragma once
// What the transfer procedures need from the window that runs them. The program implements it
// on the main window; tests use FakeTransferHost. Message boxes and questions do not pass through
// here: they go through prompts() (util/prompts.h).
//
// Everything is called on the GUI thread, from inside the transfer. The abort request is not the
// host's: the abort button and the ESC hook set TTransferState::AbortRequested, and the transfer
// sees it after processMessages() or sleepMs() has let those handlers run.
#include <cstdint>
#include <functional>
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
  // A wait shorter than a millisecond (a byte's time on the line) without processing events.
  virtual void sleepUs(int us);
  // sleepMs that ends early, within a fraction of a second, once stop() is true; true when it
  // ended so.
  virtual bool sleepMsUnless(int ms, const std::function<bool()>& stop);
  // Returns when descriptor fd is readable (output: writable) or maxMs milliseconds have passed,
  // processing events meanwhile without keeping a CPU core busy. The default sleeps a millisecond.
  virtual void waitForHandle(int fd, bool output, int maxMs);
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
  // The length of the editor's text in code page 932 bytes, each line break counted as two. The
  // default adds up the lines; a window that knows it faster may say so.
  virtual int64_t editorTextBytes();
  // The characters of line `index` that code page 932 lacks, each once (cp932::missingCharacters),
  // which editorLine() gives as "?". The default: none, for lines that are bytes already.
  virtual std::string editorLineLacks(int index);
  // The first line from `from` on (0-based) that holds such a character; -1 for none. The default
  // asks editorLineLacks line by line; a window that can look through its text faster may say so.
  virtual int nextLineLacking(int from);
  // The document's path: the save dialog's file name, as the file system's bytes ("無題" for a new document).
  virtual std::string documentPath() = 0;
  // The breakpoint line of the gutter, 1-based; -1 when there is none.
  virtual int breakpointLine() = 0;
  // Whether the document holds unsaved edits.
  virtual bool isDocumentModified() = 0;

  // --- the editor during a send
  // Puts the caret at the start of line `index` (0-based), selects the line without its line
  // break and scrolls it into view.
  virtual void selectEditorLine(int index) = 0;
  virtual void focusEditor() = 0;
  virtual void setEditorReadOnly(bool readOnly) = 0;
  // The editor's context menu on right clicks (off while a transfer runs).
  virtual void setEditorContextMenu(bool enabled) = 0;
  // The window title for a title mode (TDocumentState::TitleMode := mode, title made from the
  // document's path and the title option).
  virtual void setTitleMode(int mode) = 0;
  // Panel 0..6 of the edit status bar (UTF-8).
  virtual void setEditStatus(int panel, const std::string& text) = 0;

  // --- program-number index
  // The number of items of the index.
  virtual int programItemCount() = 0;
  // Adds the item of a header that a send has just sent, "00012:" + header (header UTF-8).
  virtual void addSentProgramItem(int line, const std::string& header) = 0;

  // --- the transfer view and its timers
  // true: the index row (label, list, extraction button) gives way to the transfer label and the
  // DSR and CTS lamps; false: the index row comes back.
  virtual void showTransferView(bool transfer) = 0;
  virtual void enableStepButton(bool enabled) = 0;
  // True once when the operator has asked for the next line of a step send (the step button or
  // the Space key) since the last call; the request is used up.
  virtual bool takeStepRequest() = 0;
  // The remaining-time estimate (Timer2: every 10,000 ms one estimate, TSendTime::Start).
  virtual void startEstimateTimer() = 0;
  virtual void stopEstimateTimer() = 0;
  // Starts the one-shot finishing timer (Timer1, 2,000 ms).
  virtual void startFinishingTimer() = 0;
  // Keeps the screen saver from starting while a transfer runs (a second call while it is held
  // does nothing); restoreScreenSaver gives back the user's own setting as it was before, and does
  // nothing when nothing is held. It never switches a screen saver on that the user had off.
  virtual void suspendScreenSaver() = 0;
  virtual void restoreScreenSaver() = 0;

  // --- the program
  // Every ending of a transfer says whether the transfer did all that it was to do (the normal
  // end) or not (the abort and error endings); the program's exit status follows it.
  virtual void transferEnded(bool completed) = 0;
  // Closes the main window as the user would, once the transfer has ended normally (the refusal
  // of a close during a transfer does not apply).
  virtual void closeProgram() = 0;
  // Asks the system to power off.
  virtual void powerOff() = 0;
};

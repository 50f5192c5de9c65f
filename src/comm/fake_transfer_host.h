#pragma once
// A TransferHost for tests: a virtual clock that sleeps advance at once, a fixed wall-clock time,
// a record of everything shown, scripted port-switch answers and editor lines.
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comm/transfer_host.h"

class FakeTransferHost : public TransferHost {
 public:
  void processMessages() override;
  int64_t monotonicMs() override { return clockMs; }
  // Advances the virtual clock by ms (nothing really waits) and processes events once.
  void sleepMs(int ms) override;
  void sleepUs(int us) override { clockUs += us; }
  // One pause as sleepMs has it; stop() is asked once, after it. With slicedStopWaits the wait is
  // the window's own, in short sleeps that look at stop() between them.
  bool sleepMsUnless(int ms, const std::function<bool()>& stop) override {
    if (slicedStopWaits) return TransferHost::sleepMsUnless(ms, stop);
    sleepMs(ms);
    return stop();
  }
  bool slicedStopWaits = false;
  // Recorded; the wait itself passes as one short sleep.
  void waitForHandle(int fd, bool output, int maxMs) override;
  LocalDateTime now() override { return wallClock; }

  void setTransferStatus(int panel, const std::string& text) override;
  void setDsrLamp(LampColor color) override { dsrLamp = color; ++lampUpdates; }
  void setCtsLamp(const std::string& text) override { ctsLamp = text; }
  void setTransferLabel(const std::string& text) override { label2 = text; }
  void setProgressRange(int minimum, int maximum) override { progressMin = minimum; progressMax = maximum; }
  void setProgressPosition(int position) override { progressPosition = position; }

  TWindowBounds mainWindowBounds() override { return mainBounds; }
  std::optional<std::string> askAutoSelectNumber() override;

  int editorLineCount() override { return static_cast<int>(lines.size()); }
  std::string editorLine(int index) override { return lines.at(static_cast<size_t>(index)); }
  std::string editorLineLacks(int index) override {
    const auto at = lacking.find(index);
    return at == lacking.end() ? std::string() : at->second;
  }
  std::string documentPath() override { return docPath; }
  int breakpointLine() override { return breakpoint; }
  bool isDocumentModified() override { return modified; }

  void selectEditorLine(int index) override {
    selectedLine = index;
    ++selectCount;
  }
  void focusEditor() override { ++focusCount; }
  void setEditorReadOnly(bool ro) override { readOnly = ro; }
  void setEditorContextMenu(bool enabled) override { contextMenu = enabled; }
  void setTitleMode(int mode) override { titleMode = mode; }
  void setEditStatus(int panel, const std::string& text) override;

  int programItemCount() override { return itemCount + static_cast<int>(sentItems.size()); }
  void addSentProgramItem(int line, const std::string& header) override { sentItems.emplace_back(line, header); }

  void showTransferView(bool transfer) override { transferView = transfer; }
  void enableStepButton(bool enabled) override { stepButton = enabled; }
  bool takeStepRequest() override;
  void startEstimateTimer() override {
    estimateTimer = true;
    ++estimateTimerStarts;
  }
  void stopEstimateTimer() override { estimateTimer = false; }
  void startFinishingTimer() override { ++finishingTimerStarts; }
  void suspendScreenSaver() override;
  void restoreScreenSaver() override;
  void transferEnded(bool completed) override { endings.push_back(completed); }
  void closeProgram() override { ++closeProgramCalls; }
  void powerOff() override { ++powerOffCalls; }

  // Sleeps of at least this many milliseconds are listed in `pauses` (the engine's short polls are
  // only counted).
  static constexpr int kListedPauseMs = 10;

  // Called on every processMessages(), with the number of that call (1, 2, ...): the place where a
  // test plays the abort button or the NC.
  std::function<void(int call)> onProcessMessages;

  int64_t clockMs = 0;
  int64_t clockUs = 0;   // the short waits below a millisecond, added up
  LocalDateTime wallClock{2026, 12, 14, 9, 5, 7};
  int processMessagesCalls = 0;
  struct HandleWait {
    int fd;
    bool output;
    int maxMs;
  };
  std::vector<HandleWait> handleWaits;
  int shortSleeps = 0;
  std::vector<int> pauses;
  std::array<std::string, 7> panels;
  // Every text given to a transfer panel, in order (off for long runs).
  bool recordPanelLog = true;
  std::vector<std::pair<int, std::string>> panelLog;
  std::optional<LampColor> dsrLamp;
  int lampUpdates = 0;
  std::string ctsLamp;
  std::string label2;
  int progressMin = 0, progressMax = 0, progressPosition = 0;
  TWindowBounds mainBounds{100, 200, 600, 400};
  // Answers of the port-switch dialog, one per call (nothing = cancelled); cancelled when empty.
  std::deque<std::optional<std::string>> autoSelectAnswers;
  int autoSelectAsked = 0;
  // Runs while the port-switch dialog is up, before it answers.
  std::function<void()> onAskAutoSelectNumber;
  std::vector<std::string> lines;
  // Line index -> the characters that the editor's line held and code page 932 lacks (its entry in
  // `lines` then holds "?" for them).
  std::map<int, std::string> lacking;

  std::string docPath = "無題";
  int breakpoint = -1;
  bool modified = false;
  int selectedLine = -1;
  long selectCount = 0;
  int focusCount = 0;
  bool readOnly = false;
  bool contextMenu = true;
  int titleMode = 0;
  std::array<std::string, 7> editPanels;
  int itemCount = 0;  // items of the index before the send
  std::vector<std::pair<int, std::string>> sentItems;
  std::optional<bool> transferView;
  bool stepButton = false;
  // Step requests waiting to be taken; takeStepRequest() counts its calls in stepPolls.
  int pendingSteps = 0;
  long stepPolls = 0;
  bool estimateTimer = false;
  int estimateTimerStarts = 0;
  int finishingTimerStarts = 0;
  // The user's screen-saver setting, and what the transfer holds of it.
  bool screenSaverActive = true;
  bool screenSaverHeld = false;
  bool screenSaverSaved = false;
  // What each ending said: true for a transfer that completed.
  std::vector<bool> endings;
  int closeProgramCalls = 0;
  int powerOffCalls = 0;
};

#pragma once
// The transfer procedures' view of the main window.
#include <chrono>

#include "app/transfer_display.h"
#include "comm/receive_host.h"
#include "comm/transfer_host.h"

class TMainForm;

class WindowTransferHost : public TransferHost {
 public:
  explicit WindowTransferHost(TMainForm* form) : form_(form), display_(form) {}

  // The pending events at most every kPumpIntervalMs: a transfer asks after every few bytes.
  static constexpr int kPumpIntervalMs = 5;
  // The shortest wait on a port that is ready: 87 bytes' time at 19,200 baud, well inside the
  // receive's pause level and the room of any output queue.
  static constexpr int kLineBatchMs = 50;

  void processMessages() override;
  int64_t monotonicMs() override;
  void sleepMs(int ms) override;
  void waitForHandle(int fd, bool output, int maxMs) override;
  void setTransferStatus(int panel, const std::string& text) override;
  void setDsrLamp(LampColor color) override;
  void setCtsLamp(const std::string& text) override;
  void setTransferLabel(const std::string& text) override;
  void setProgressRange(int minimum, int maximum) override;
  void setProgressPosition(int position) override;
  TWindowBounds mainWindowBounds() override;
  std::optional<std::string> askAutoSelectNumber() override;
  int editorLineCount() override;
  std::string editorLine(int index) override;
  std::string editorLineLacks(int index) override;
  int nextLineLacking(int from) override;
  std::string documentPath() override;
  int breakpointLine() override;
  bool isDocumentModified() override;
  void selectEditorLine(int index) override;
  void focusEditor() override;
  void setEditorReadOnly(bool readOnly) override;
  void setEditorContextMenu(bool enabled) override;
  void setTitleMode(int mode) override;
  void setEditStatus(int panel, const std::string& text) override;
  int programItemCount() override;
  void addSentProgramItem(int line, const std::string& header) override;
  void showTransferView(bool transfer) override;
  void enableStepButton(bool enabled) override;
  bool takeStepRequest() override;
  void startEstimateTimer() override;
  void stopEstimateTimer() override;
  void startFinishingTimer() override;
  void suspendScreenSaver() override;
  void restoreScreenSaver() override;
  void transferEnded(bool completed) override;
  void closeProgram() override;
  void powerOff() override;

  TransferDisplay& display() { return display_; }

 private:
  TMainForm* form_;
  TransferDisplay display_;
  std::chrono::steady_clock::time_point lastPump_{};
  bool screenSaverHeld_ = false;
};

// The receive's view of the main window: the editor that shows the chunk being received.
class WindowReceiveView : public ReceiveView {
 public:
  explicit WindowReceiveView(TMainForm* form) : form_(form) {}
  void stopProgramScan() override;
  void appendReceivedLine(const std::string& lineCp932) override;
  void clearReceivedLines() override;
  void showTitle(int mode, const std::string& file, const std::string& fileNameOnly) override;
  void newDocument() override;
  void keepUnsavedLines(const std::string& linesCp932) override;

 private:
  TMainForm* form_;
};

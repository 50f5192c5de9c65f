#pragma once
// The transfer procedures' view of the main window.
#include "comm/transfer_host.h"

class TMainForm;

class WindowTransferHost : public TransferHost {
 public:
  explicit WindowTransferHost(TMainForm* form) : form_(form) {}

  void processMessages() override;
  int64_t monotonicMs() override;
  void sleepMs(int ms) override;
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

 private:
  TMainForm* form_;
};

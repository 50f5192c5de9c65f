/*
 * Records what the transfer engine does with its host and answers from scripted fields, keeping
 * time as counters that sleeps advance.
 */
#include "comm/fake_transfer_host.h"

void FakeTransferHost::processMessages() {
  ++processMessagesCalls;
  if (onProcessMessages) onProcessMessages(processMessagesCalls);
}

void FakeTransferHost::sleepMs(int ms) {
  clockMs += ms;
  // sleepMs(5) is only counted in shortSleeps, while sleepMs(10) is listed in pauses.
  if (ms >= kListedPauseMs) pauses.push_back(ms);
  else ++shortSleeps;
  // Every sleep runs onProcessMessages once, which is where a test acts while the engine waits.
  processMessages();
}

void FakeTransferHost::waitForHandle(int fd, bool output, int maxMs) {
  handleWaits.push_back({fd, output, maxMs});
  // A handle wait costs one virtual millisecond, whatever maxMs says.
  sleepMs(1);
}

void FakeTransferHost::setTransferStatus(int panel, const std::string& text) {
  if (panel >= 0 && panel < static_cast<int>(panels.size())) panels[static_cast<size_t>(panel)] = text;
  if (recordPanelLog) panelLog.emplace_back(panel, text);
}

std::optional<std::string> FakeTransferHost::askAutoSelectNumber() {
  ++autoSelectAsked;
  if (onAskAutoSelectNumber) onAskAutoSelectNumber();
  if (autoSelectAnswers.empty()) return std::nullopt;
  std::optional<std::string> a = autoSelectAnswers.front();
  autoSelectAnswers.pop_front();
  return a;
}

void FakeTransferHost::setEditStatus(int panel, const std::string& text) {
  if (panel >= 0 && panel < static_cast<int>(editPanels.size())) editPanels[static_cast<size_t>(panel)] = text;
}

bool FakeTransferHost::takeStepRequest() {
  ++stepPolls;
  if (pendingSteps <= 0) return false;
  --pendingSteps;
  return true;
}

void FakeTransferHost::suspendScreenSaver() {
  // A second suspend keeps the first saved setting, so restore brings back the user's own.
  if (screenSaverHeld) return;
  screenSaverSaved = screenSaverActive;
  screenSaverActive = false;
  screenSaverHeld = true;
}

void FakeTransferHost::restoreScreenSaver() {
  if (!screenSaverHeld) return;
  screenSaverActive = screenSaverSaved;
  screenSaverHeld = false;
}

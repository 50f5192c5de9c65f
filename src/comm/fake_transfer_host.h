#pragma once
// A TransferHost for tests: a virtual clock that sleeps advance at once, a fixed wall-clock time,
// a record of everything shown, scripted port-switch answers and editor lines.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comm/transfer_host.h"

class FakeTransferHost : public TransferHost {
 public:
  void processMessages() override;
  int64_t monotonicMs() override { return clockMs; }
  // Advances the virtual clock by ms (nothing really waits) and processes events once.
  void sleepMs(int ms) override;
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

  // Sleeps of at least this many milliseconds are listed in `pauses` (the engine's short polls are
  // only counted).
  static constexpr int kListedPauseMs = 10;

  // Called on every processMessages(), with the number of that call (1, 2, ...): the place where a
  // test plays the abort button or the NC.
  std::function<void(int call)> onProcessMessages;

  int64_t clockMs = 0;
  LocalDateTime wallClock{2026, 12, 14, 9, 5, 7};
  int processMessagesCalls = 0;
  int shortSleeps = 0;
  std::vector<int> pauses;
  std::array<std::string, 7> panels;
  std::optional<LampColor> dsrLamp;
  int lampUpdates = 0;
  std::string ctsLamp;
  std::string label2;
  int progressMin = 0, progressMax = 0, progressPosition = 0;
  TWindowBounds mainBounds{100, 200, 600, 400};
  // Answers of the port-switch dialog, one per call (nothing = cancelled); cancelled when empty.
  std::deque<std::optional<std::string>> autoSelectAnswers;
  int autoSelectAsked = 0;
  std::vector<std::string> lines;
};

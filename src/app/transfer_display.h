#pragma once
// What a running transfer shows in the main window, brought to the screen at display rate. The
// transfer reports every line (and the receive every character); repainting the editor and the
// status bar that often costs far more than the line itself. The reports only note the latest
// values here, and a timer puts them on the widgets a few dozen times a second at most.
#include <QObject>
#include <QTimer>

#include <array>
#include <optional>
#include <string>

class TMainForm;

class TransferDisplay : public QObject {
 public:
  // The longest a report waits before it shows.
  static constexpr int kIntervalMs = 200;

  explicit TransferDisplay(TMainForm* form);

  void setTransferStatus(int panel, const std::string& textUtf8);
  void setProgressPosition(int position);
  // The line (0-based) that the caret goes to and that is selected, scrolled into view.
  void selectEditorLine(int index);
  void setDsrLamp(bool on);
  void setCtsLamp(const std::string& textUtf8);
  void setTransferLabel(const std::string& textUtf8);
  // A received line for the end of the editor's text (after a line break unless the text is empty).
  void appendEditorLine(const std::string& lineUtf8);
  // Forgets the received lines that have not been shown yet: the editor is about to be emptied.
  void dropEditorLines();

  // Shows at once what is waiting. Called before anything that depends on the screen being
  // current (a dialog, the end of a transfer, the unlock of the window).
  void flush();

 private:
  void schedule();

  TMainForm* form_;
  QTimer timer_;
  std::array<std::optional<std::string>, 7> panels_;
  std::optional<int> progress_;
  std::optional<int> selectedLine_;
  std::optional<bool> dsr_;
  std::optional<bool> dsrShown_;
  std::optional<std::string> cts_;
  std::optional<std::string> label_;
  std::string appended_;  // received lines not yet in the editor (UTF-8, with their line breaks)
};

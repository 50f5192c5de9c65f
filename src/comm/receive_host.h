#pragma once
// What the receive needs from the window beyond TransferHost: the editor that shows the lines of the
// chunk being received, the window title, the program-number row and what the window does once a
// receive has ended. The program implements it on the main window; tests use a fake.
//
// Everything is called on the GUI thread from inside TReceiveProcedure::ReceiveData.
#include <string>

class ReceiveView {
 public:
  virtual ~ReceiveView() = default;

  // Gives the editor the keyboard focus.
  virtual void focusEditor() = 0;
  // Switches the screen saver on (true) or off (false).
  virtual void setScreenSaverActive(bool active) = 0;
  // The transfer header above the editor: hides the program-number label, the index list and the
  // scan button, shows the (emptied) transfer label and the DSR and CTS lamps, and stops the
  // program-number scan timer.
  virtual void showReceiveHeader() = 0;
  // Enables or disables the editor's context menu.
  virtual void setEditorContextMenu(bool enabled) = 0;

  // Adds one received line (code page 932 bytes, without its line break) at the end of the editor.
  virtual void appendReceivedLine(const std::string& lineCp932) = 0;
  // Empties the editor and leaves it not modified.
  virtual void clearReceivedLines() = 0;

  // Sets the title mode and the window title made from it (MakeTitle(mode, file, fileNameOnly));
  // file is UTF-8.
  virtual void showTitle(int mode, const std::string& file, const std::string& fileNameOnly) = 0;
  // Sets panel `panel` of the edit status bar (UTF-8).
  virtual void setEditStatus(int panel, const std::string& text) = 0;

  // Starts the one-shot finishing timer, which unlocks the window and loads a received file.
  virtual void startFinishingTimer() = 0;
  // Starts a new, empty document (the "新規作成" command).
  virtual void newDocument() = 0;
  // Closes the main window once the receive has returned (the transfer is over by then, so the
  // close must not be taken for an abort).
  virtual void closeMainWindow() = 0;
  // Powers the PC off when the system allows it; false when it cannot be asked.
  virtual bool powerOff() = 0;
};

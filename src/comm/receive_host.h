#pragma once
// What the receive needs from the window beyond TransferHost: the editor that shows the lines of the
// chunk being received, the window title for a file of the receive's own, the program-number scan
// timer, the new document of a failed receive and the lines of a receive whose file failed. The
// program implements it on the main window; tests use a fake. Everything else (focus, context menu,
// transfer view, edit status, finishing timer, screen saver, closing, power-off) goes through
// TransferHost.
//
// Everything is called on the GUI thread from inside TReceiveProcedure::ReceiveData.
#include <string>

class ReceiveView {
 public:
  virtual ~ReceiveView() = default;

  // Stops the program-number scan timer (Timer4); the finishing timer starts it again.
  virtual void stopProgramScan() = 0;

  // Adds one received line (code page 932 bytes, without its line break) at the end of the editor.
  virtual void appendReceivedLine(const std::string& lineCp932) = 0;
  // Empties the editor and leaves it not modified.
  virtual void clearReceivedLines() = 0;

  // Sets TDocumentState::TitleMode := mode and the window title MakeTitle(mode, file, fileNameOnly);
  // file is UTF-8 (a received file's name, or "" for the title of an aborted receive).
  virtual void showTitle(int mode, const std::string& file, const std::string& fileNameOnly) = 0;

  // Starts a new, empty document (the "新規作成" command), after a receive that did not end normally.
  virtual void newDocument() = 0;
  // After newDocument, when the received file could not be written: the editor gets every line of
  // the receive (code page 932, each line with its CR LF) as that new document, modified, so that
  // the operator can save them under a name of his choice.
  virtual void keepUnsavedLines(const std::string& linesCp932) = 0;
};

#pragma once
// The program-selection dialog: a check list of the programs of the edited text, shown modeless
// for the split save ("分割保存") or for the selection send ("選択送信").
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comm/split_planner.h"
#include "comm/split_selection.h"

class QAction;
class QLabel;
class QListView;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class ProgramCheckModel;

class TReadForm : public QDialog {
  Q_OBJECT
 public:
  explicit TReadForm(QWidget* parent = nullptr);
  ~TReadForm() override;

  // What the dialog needs of the main window. A hook left empty is skipped.
  struct Host {
    std::function<std::string()> text;              // the editor's text (UTF-8)
    std::function<std::string()> documentFileName;  // the save dialog's file name (the document's)
    std::function<bool()> isModified;
    std::function<void(bool)> setModified;
    // Takes the leading blanks off these lines of the editor (after a split save).
    std::function<void(const std::vector<LineTrim>&)> removeLeadingBlanks;
    std::function<void(const std::string&)> setTitle;
    std::function<void(int panel, const std::string&)> setEditStatus;
    std::function<void(bool)> enableMainWindow;
    std::function<void()> focusEditor;
    std::function<void()> stopIndexTimer;       // the program-number scan timer
    std::function<void()> sendData;             // the send, skipping ExcludedPrograms
    std::function<void()> startFinishingTimer;  // unlocks the window as after a transfer
    std::function<void()> restoreScreenSaver;   // gives back a held screen saver
    // The folder browser; nullopt when cancelled. QFileDialog when empty.
    std::function<std::optional<std::string>(const std::string& caption, const std::string& initial)>
        chooseFolder;
  };
  Host host;

  // The two set-ups of the callers: buttons, caption, hint, rows, all marked. Show with show().
  void SetUpSplitSave(std::vector<ProgramEntry> entries);
  void SetUpSelectionSend(std::vector<ProgramEntry> entries);

  void FormShow();
  // Runs at every close, whichever way the dialog is closed.
  void FormClose();
  void Button1Click();  // 選択保存
  void Button2Click();  // 中止 (split save)
  void Button3Click();  // 選択解除
  void Button4Click();  // 全選択
  void Button5Click();  // 選択送信
  void Button6Click();  // 中止 (selection send)
  void op_fClick();
  void op_bClick();
  void op_nClick();

  const std::vector<ProgramEntry>& entries() const;
  std::vector<bool> marks() const;
  void setMark(int row, bool marked);

  bool AddFirstPercent = false;
  bool AddLastPercent = false;
  bool NumberFiles = false;
  std::string SplitFileName;
  std::string DirPath;

  QMenuBar* MainMenu1 = nullptr;
  QMenu* OP1 = nullptr;
  QAction* op_f = nullptr;
  QAction* op_b = nullptr;
  QAction* op_n = nullptr;
  QWidget* Client = nullptr;  // the client area below the menu
  QListView* CheckListBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  static constexpr int kClientWidth = 292;
  static constexpr int kClientHeight = 373;

 public slots:
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void setUp(const char* caption, const char* hint, bool splitSave, std::vector<ProgramEntry> entries);
  void refuse(const std::string& text);

  ProgramCheckModel* model_ = nullptr;
  bool closing_ = false;
};

// The dialog of the main window, made at start and kept until exit.
extern TReadForm* ReadForm;

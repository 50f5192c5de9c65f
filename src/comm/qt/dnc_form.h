#pragma once
// The DNC dialog ("ＤＮＣ設定画面"): the start program of a DNC send, the data check that every
// called program can be found, and the file that adds missing sub-programs under the text.
#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comm/dnc_state.h"
#include "editor/program_index.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QComboBox;
class ProgramIndexCombo;

class TDncForm : public QDialog {
  Q_OBJECT
 public:
  explicit TDncForm(QWidget* parent = nullptr);
  ~TDncForm() override;

  // What the dialog needs of the main window.
  struct Host {
    std::function<int()> lineCount;                 // lines of the editor
    std::function<std::string(int)> line;           // 0-based line, code page 932
    // TMainForm::FindDncTarget (1-based line, mode); throws nc_numbers::UnreadableNumber.
    std::function<int(int, int)> findDncTarget;
    // The open dialog for a file to add (FileFilter, FilterIndex); nothing when cancelled.
    struct FileChoice {
      std::string path;
      int filterIndex = 0;  // the file type chosen in the dialog; 0 = none
    };
    std::function<std::optional<FileChoice>()> chooseFile;
    // Keeps the dialog's file type for the next file dialog (FilterIndex).
    std::function<void(int)> keepFilterIndex;
    // Appends the file's text below the editor's after one line break and rebuilds the index;
    // false when the file was declined or could not be read.
    std::function<bool(const std::string&)> appendFile;
    std::function<std::vector<ProgramItem>()> programItems;
    std::function<void()> processMessages;
  };
  Host host;

  // The start programs: the index items, none chosen.
  void SetPrograms(const std::vector<ProgramItem>& items);
  // Shows the dialog modally; true when it was closed with 開始. The start button writes
  // dnc.StartLine. Unattended (TESVOV3_PROMPTS) the first start program is taken at once.
  bool Ask(TDncState& dnc);

  void FormShow();
  void ComboBox1Change();
  void Button1Click();  // 開始
  void Button3Click();  // ﾃﾞｰﾀﾁｪｯｸ
  void Button4Click();  // ﾌｧｲﾙ追加

  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  QPushButton* Button4 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  ProgramIndexCombo* Programs = nullptr;

  static constexpr int kWidth = 400;
  static constexpr int kFullHeight = 370;
  static constexpr int kCompactHeight = 150;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void setFull(bool full);
  // Shows a message dialog at the dialog's left + 50, top + 50; the answer goes to LastAnswer.
  int ask(int type, const std::string& text, int buttons);

  TDncState* dnc_ = nullptr;
};

// The dialog of the main window, made at start and kept until exit.
extern TDncForm* DncForm;

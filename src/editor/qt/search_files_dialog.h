#pragma once
// "ﾌｧｲﾙ検索": finds a text in the files of a folder tree and opens a hit as the document. The search
// runs on a worker thread; its hits reach the list in batches while it runs.
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

class TSearchFiles : public QDialog {
  Q_OBJECT

 public:
  explicit TSearchFiles(QWidget* parent = nullptr);
  ~TSearchFiles() override;

  QComboBox* ComboBoxStr;
  QComboBox* ComboBoxDir;
  QComboBox* ComboBoxFile;
  QToolButton* therDir;
  QCheckBox* CheckBoxSubDir;
  QCheckBox* CheckBox1;       // go on to the next file after the first hit
  QPushButton* OKBtn;
  QPushButton* CancelBtn;     // "戻る", or "中止" during a search
  QListWidget* ListBox1;
  QProgressBar* Animate1;     // runs during a search

  const int HistoryMax = 10;

  void FormShow();
  void FormActivate();
  void FormClose();
  void OKBtnClick();
  void CancelBtnClick();
  void therDirClick();
  void ListBox1DblClick();

  void LoadHistory(const std::string& iniFile, QComboBox* combo, const std::string& keyPrefix,
                   const std::string& section, int max);
  void AddHistory(QComboBox* combo, int max);
  void SaveHistory(QComboBox* combo, int max, const std::string& keyPrefix, const std::string& section);

  bool searching() const;
  // The path that a listed hit stands for.
  std::string hitPath(int row) const;

  // Opens a hit as the main window's document; true when the dialog is to close.
  std::function<bool(const std::string& path)> openHit;
  // The folder browser; tests answer it here (nothing: cancelled).
  std::function<std::optional<std::string>(const std::string& caption, const std::string& start)> folderDialogHook;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Search;
  void drainResults();
  void finishSearch();
  void enableInputs(bool on);

  std::unique_ptr<Search> search_;
  QTimer* drainTimer_;
  bool draining_ = false;
};

extern TSearchFiles* SearchFiles;

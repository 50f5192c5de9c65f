#pragma once
// "ﾌｧｲﾙ検索": finds a text in the files of a folder tree and opens a hit as the document. The search
// runs on a worker thread; its hits reach the list in batches while it runs. A stop or a close
// ends the search for the dialog at once; a worker that is held in the kernel (a read that does not
// return) ends by itself later, and nothing that it still finds is listed.
#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QListView;
class QProgressBar;
class SearchHitModel;
namespace filesearch {
struct Request;
class SearchSink;
}  // namespace filesearch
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
  QListView* ListBox1;       // the hits, through hitModel()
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
  SearchHitModel* hitModel() const { return hits_; }
  // The path that a listed hit stands for.
  std::string hitPath(int row) const;

  // Opens a hit as the main window's document; true when the dialog is to close.
  std::function<bool(const std::string& path)> openHit;
  // The folder browser; tests answer it here (nothing: cancelled).
  std::function<std::optional<std::string>(const std::string& caption, const std::string& start)> folderDialogHook;
  // What the worker runs (filesearch::run); tests put a search here that the kernel holds.
  std::function<void(const filesearch::Request&, filesearch::SearchSink&, const std::atomic<bool>& stop)> searchRunner;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct Search;
  void drainResults();
  void finishSearch();
  void stopSearch();
  void enableInputs(bool on);

  std::shared_ptr<Search> search_;
  SearchHitModel* hits_;
  QTimer* drainTimer_;
  bool draining_ = false;
};

extern TSearchFiles* SearchFiles;

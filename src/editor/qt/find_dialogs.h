#pragma once
// The editor's modeless find and replace dialogs. They search without regard to letter case and by
// substring, so the whole-word and match-case boxes are shown disabled. They keep their texts and
// direction between uses; the window's handlers do the searching.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

class QGridLayout;
class QVBoxLayout;

// The parts both dialogs share: the find-text field, the two disabled boxes, 次を検索 and キャンセル.
class SearchDialogBase : public QDialog {
  Q_OBJECT
 public:
  QString findText() const { return FindEdit->text(); }
  void setFindText(const QString& text) { FindEdit->setText(text); }
  // Shows the dialog, or brings it to the front when it is already shown, with its text selected.
  void showDialog();

  QLineEdit* FindEdit = nullptr;
  QCheckBox* WholeWord = nullptr;
  QCheckBox* MatchCase = nullptr;
  QPushButton* FindButton = nullptr;
  QPushButton* CancelButton = nullptr;

 signals:
  void findRequested();

 protected:
  explicit SearchDialogBase(QWidget* parent, const QString& caption);
  QGridLayout* grid_ = nullptr;     // labels, fields and boxes
  QVBoxLayout* buttons_ = nullptr;  // the column of buttons
  // Buttons that need a find text to act.
  void needsFindText(QPushButton* button);

 private:
  void updateButtons();
  std::vector<QPushButton*> needText_;
  bool placed_ = false;
};

class FindDialog : public SearchDialogBase {
  Q_OBJECT
 public:
  explicit FindDialog(QWidget* parent = nullptr);
  bool searchDown() const { return DownButton->isChecked(); }
  void setSearchDown(bool down) { (down ? DownButton : UpButton)->setChecked(true); }

  QRadioButton* UpButton = nullptr;
  QRadioButton* DownButton = nullptr;
};

class ReplaceDialog : public SearchDialogBase {
  Q_OBJECT
 public:
  explicit ReplaceDialog(QWidget* parent = nullptr);
  QString replaceText() const { return ReplaceEdit->text(); }
  void setReplaceText(const QString& text) { ReplaceEdit->setText(text); }

  QLineEdit* ReplaceEdit = nullptr;
  QPushButton* ReplaceButton = nullptr;
  QPushButton* ReplaceAllButton = nullptr;

 signals:
  void replaceRequested();
  void replaceAllRequested();
  // Closed by its cancel button, Esc, the close box or the window.
  void closed();
};

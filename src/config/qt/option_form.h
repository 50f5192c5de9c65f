#pragma once
// "ｵﾌﾟｼｮﾝ設定": the 22 options as a list of captions and values, as the main INI file holds them
// when the dialog opens. 変更 takes the values into OptionValues; the main INI file receives the
// changed ones when the program ends.
#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

class TOptionForm : public QDialog {
  Q_OBJECT

 public:
  explicit TOptionForm(QWidget* parent = nullptr);
  ~TOptionForm() override;

  void FormShow();
  void FormClose();
  void Button1Click();
  void Button2Click();
  void ValueListEditor1StringsChanging();
  void ValueListEditor1Click();

  // The value a row holds now, as 変更 would take it.
  std::string value(int row) const;
  // The pick list of a switch row (nullptr for the two port rows).
  QComboBox* pickList(int row) const;

  QTableWidget* ValueListEditor1;
  QPushButton* Button1;  // 変更
  QPushButton* Button2;  // 戻る

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void choose(int row, const QString& text);

  std::vector<QComboBox*> pickLists_;
  std::vector<std::string> switchValues_;  // a switch row's value, also one that is neither "Y" nor "N"
  bool filling_ = false;
};

// The one instance; the main window creates it.
extern TOptionForm* OptionForm;

#pragma once
// "ﾕｰｻﾞ定義": the dialog in which the two user-defined file types are edited.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TUser : public QDialog {
  Q_OBJECT

 public:
  explicit TUser(QWidget* parent = nullptr);

  // In tab order: name 1, mask 1, name 2, mask 2, then the buttons.
  QLineEdit* LabeledEdit1;
  QLineEdit* LabeledEdit2;
  QLineEdit* LabeledEdit3;
  QLineEdit* LabeledEdit4;
  QLabel* LabeledEdit1Label;
  QLabel* LabeledEdit2Label;
  QLabel* LabeledEdit3Label;
  QLabel* LabeledEdit4Label;
  QPushButton* Button1;  // 変更: stores and closes
  QPushButton* Button2;  // 中止: restores and closes
  QPushButton* Button3;  // 戻る: closes

  void FormShow();
  void FormClose();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  // Key filters; true when the key is consumed.
  bool LabeledEdit1KeyPress(QLineEdit* edit, int key, const QString& text);
  bool MaskKeyPress(QLineEdit* edit, int key, const QString& text);

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fillFromOptions();
};

// The one instance; the main window creates it.
extern TUser* User;

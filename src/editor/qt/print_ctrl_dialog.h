#pragma once
// "印刷設定": the print options (header rows, line and page numbers, margins) and the printer set-up.
#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TPrintCtrlDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TPrintCtrlDlg(QWidget* parent = nullptr);
  ~TPrintCtrlDlg() override;

  QCheckBox* CkBoxFilePath;
  QCheckBox* CkBoxFileName;
  QCheckBox* CkBoxLineNo;
  QCheckBox* CkBoxPageNum;
  QLineEdit* Edit1;   // left margin
  QLineEdit* Edit2;   // top margin
  QLineEdit* Edit3;   // bottom margin
  QLineEdit* Edit4;   // right margin
  QPushButton* Button1;   // 保存
  QPushButton* Button2;   // 戻る
  QPushButton* Button3;   // プリンタ設定

  void FormShow();
  void FormClose();
  void CkBoxFilePathClick();
  void CkBoxFileNameClick();
  void CkBoxPageNumClick();
  // True when the key is dropped.
  bool Edit1KeyPress(QLineEdit* edit, int key, const QString& text);
  void Button1Click();
  void Button3Click();

  // The printer set-up; tests answer it here instead of the platform's dialog.
  std::function<void()> printerSetupHook;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TPrintCtrlDlg* PrintCtrlDlg;

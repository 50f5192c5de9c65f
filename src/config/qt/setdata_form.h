#pragma once
// "通信設定": edits the current setting set on four pages, as "Setting.ini" holds it when the dialog
// opens; saves the keys the user changed to the file and has the main window load the set again,
// which applies it at once.
#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/comm_setting.h"
#include "config/serial_ports.h"
#include "util/window_bounds.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QThread;
class QToolButton;

class TSetdataForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSetdataForm(QWidget* parent = nullptr);
  ~TSetdataForm() override;

  // What the dialog needs of the main window; without it the dialog works on the stored bounds,
  // the set's own look and the loader alone.
  struct Host {
    std::function<TWindowBounds()> mainBounds;       // the main window's bounds now
    std::function<config::SetLook()> editorLook;     // the editor's font and colours now
    std::function<void(int setNo)> loadCommSetting;  // loads the set and applies it to the window
    std::function<QFont(const std::string& family, int pointSize)> fontFor;  // a stored font name shown
  };
  Host host;

  // The platform's dialogs; tests answer them here. nullopt = cancelled.
  std::function<std::optional<std::string>(const std::string& caption, const std::string& start)> folderDialogHook;
  std::function<std::optional<QColor>(const QColor& initial)> colorDialogHook;
  std::function<std::optional<QFont>(const QFont& initial)> fontDialogHook;
  // The serial devices probed for the port lists; tests give a fake machine.
  std::unique_ptr<config::SerialDevices> devices;

  // [SetdataPos] "DirPath" as read at the show; written back at the close.
  std::string PosDirPath;

  bool IsPortUsable(int n) const;

  // Handlers, by the window's names.
  void FormShow();
  void FormClose();
  void ReadBox1Change();
  void ReadBox2Change();
  void SendBox2Change();
  void ReadBox1Click();
  void SendBox1Click();
  void SRChkBox1Click();
  // Key filters; true when the key is dropped.
  bool SendBox10KeyPress(int key, const QString& text);
  bool OpLab2KeyPress(QLineEdit* edit, int key, const QString& text);  // OpLab2, OpLab3, OpLab4
  bool SRLab1KeyPress(int key, const QString& text);
  void Button1Click();
  void Button2Click();
  void OpBtnClick();
  void SRBtn0Click();
  void SRBtn1Click();
  void SRBtn2Click();
  void SRBtn3Click();

  // True while a test mail is being sent.
  bool testMailRunning() const { return mailThread_ != nullptr; }

  // The sample's font name, size and colours (0x00BBGGRR).
  std::string sampleFontName() const { return sampleFontName_; }
  int sampleFontSize() const { return sampleFontSize_; }
  int sampleTextColor() const { return sampleText_; }
  int sampleBackColor() const { return sampleBack_; }

  QLineEdit* Edit1;
  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
  QPushButton* Button1;  // 保存
  QPushButton* Button2;  // 戻る

  QLabel *ReadLab1, *ReadLab2, *ReadLab2a, *ReadLab2b, *ReadLab3, *ReadLab4, *ReadLab5, *ReadLab6, *ReadLab7,
      *ReadLab8, *ReadLab9, *ReadLab10, *ReadLab11, *ReadLab12;
  QComboBox *ReadBox1, *ReadBox2, *ReadBox2a, *ReadBox2b, *ReadBox3, *ReadBox4, *ReadBox5, *ReadBox6, *ReadBox7,
      *ReadBox8, *ReadBox9, *ReadBox10, *ReadBox11, *ReadBox12;

  QLabel *SendLab1, *SendLab2, *SendLab2a, *SendLab2b, *SendLab3, *SendLab4, *SendLab5, *SendLab6, *SendLab7,
      *SendLab8, *SendLab9, *SendLab10, *SendLab11, *SendLab12, *SendLab13, *SendLab14;
  QComboBox *SendBox1, *SendBox2, *SendBox2a, *SendBox2b, *SendBox3, *SendBox4, *SendBox5, *SendBox6, *SendBox7,
      *SendBox8, *SendBox9, *SendBox11, *SendBox12, *SendBox13, *SendBox14;
  QLineEdit* SendBox10;  // wait time, decimal digits

  QLineEdit *OpLab1, *OpLab2, *OpLab3, *OpLab4, *OpLab5, *OpLab6;
  QLabel *OpLab1Label, *OpLab2Label, *OpLab3Label, *OpLab4Label, *OpLab5Label, *OpLab6Label;
  QPushButton* OpBtn;  // 送信テスト

  QLineEdit* SRLab1;  // folder
  QLabel* SRLab1Label;
  QToolButton* SRBtn0;  // folder browser
  QGroupBox* SRGrBox1;
  QCheckBox* SRChkBox1;
  QLabel* SRLab2;  // the sample
  QPushButton *SRBtn1, *SRBtn2, *SRBtn3;
  QCheckBox* SRChkBox2;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildReceivePage();
  void buildSendPage();
  void buildOptionPage();
  void buildGeneralPage();
  void connectChanges();
  void fillFromSet(const TCommSetting& s);
  void fillPortBoxes(const TCommSetting& s);
  void applyReadDevice();
  void applySendDevice();
  void showFreeFraming();
  void setSample(const std::string& fontName, int pointSize, int textColor, int backColor);
  TCommSetting editedSet(int waitMs) const;
  std::optional<QColor> pickColour(int initialColorRef);
  void testMailDone(int result);

  bool filling_ = false;
  TCommSetting shown_;  // the set as shown at the show or written by the last save
  std::string sampleFontName_;
  int sampleFontSize_ = 12;
  int sampleText_ = 0;
  int sampleBack_ = 0;
  QThread* mailThread_ = nullptr;
};

// The one instance; the main window creates it.
extern TSetdataForm* SetdataForm;

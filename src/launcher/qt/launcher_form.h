#pragma once
// The launcher's window: twelve buttons, one per setting set of TesvoV3, each starting TesvoV3
// with its set.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launcher/qt/name_button.h"

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  void FormCreate();
  void FormShow();
  void FormClose();
  void BitBtn1Click(int tag);
  void ExecProgram(const std::string& exe, const std::vector<std::string>& args);
  void ArrangeButtons(bool vertical);
  void Kelvarond1Click();
  void N2Click();
  void op_sClick(QAction* item);
  void N8Click();
  void Menu_verClick();
  void Menu_hpClick();

  std::string ExePath;
  std::string SetSection = "Setting";
  std::string SetFile;
  std::string VerStr;
  bool Disp = false;

  std::array<NameButton*, 12> BitBtn{};   // index 0 is BitBtn1
  QMenu *N1 = nullptr, *N9 = nullptr, *N3 = nullptr;
  QAction *Kelvarond1 = nullptr, *N2 = nullptr, *op_s = nullptr, *op_v = nullptr, *N8 = nullptr,
          *Menu_hp = nullptr, *Menu_ver = nullptr;

  // The folder browser, the about box and the web browser; tests answer them here.
  std::function<std::optional<std::string>(const std::string& caption, const std::string& start)> folderDialogHook;
  std::function<void(const QString& text)> aboutHook;
  std::function<void(const QUrl& url)> openUrlHook;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void buildMenus();
  void showAbout(const std::string& applicationText);
  bool shown_ = false;
};

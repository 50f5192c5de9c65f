#include "launcher/qt/launcher_form.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QUrl>

#include "config/ini_file.h"
#include "launcher/launcher_layout.h"
#include "launcher/launcher_sets.h"
#include "launcher/launcher_settings.h"
#include "launcher/window_placement.h"
#include "util/cp932.h"
#include "util/program_folder.h"
#include "util/prompts.h"
#include "util/qt/dialog_paths.h"
#include "util/utility.h"

// The icon's images live in a static library: without this the linker may leave them out.
static void loadIconResources() { Q_INIT_RESOURCE(tesmenu); }

namespace {
const char* const kHomePage = "https://tesvo.example.jp/";
QString q(const std::string& s) { return QString::fromStdString(s); }

// A set's name is plain text: "&" is shown, never taken as a mnemonic.
QString buttonText(const std::string& caption) { return q(caption).replace('&', QStringLiteral("&&")); }

// The stored outer corner, unless the title bar would be off every screen there.
QPoint placedCorner(QPoint stored, QSize frame, int titleHeight) {
  std::vector<launcher::ScreenBox> screens;
  // The primary screen first: a lost window comes back there.
  QList<QScreen*> all = QGuiApplication::screens();
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    all.removeAll(primary);
    all.prepend(primary);
  }
  for (QScreen* screen : all) {
    const QRect r = screen->availableGeometry();
    screens.push_back({r.left(), r.top(), r.width(), r.height()});
  }
  const launcher::FrameBox placed =
      launcher::placeOnScreens({stored.x(), stored.y(), frame.width(), frame.height(), titleHeight}, screens);
  return {placed.left, placed.top};
}

QIcon programIcon() {
  loadIconResources();
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) icon.addFile(QString(":/tesmenu/icon_%1.png").arg(size), QSize(size, size));
  return icon;
}
}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8("TesvoV3(メニューソフト)"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  QFont f;
  f.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), "MS PGothic", "Noto Sans CJK JP", "Noto Sans JP"});
  f.setPixelSize(12);
  setFont(f);
  // Also the icon of the about boxes, which take their owner's.
  setWindowIcon(programIcon());
  auto* central = new QWidget(this);
  setCentralWidget(central);
  for (int n = 1; n <= 12; ++n) {
    auto* b = new NameButton(central);
    b->setObjectName(QString("BitBtn%1").arg(n));
    b->setProperty("Tag", n);
    connect(b, &QPushButton::clicked, this, [this, n] { BitBtn1Click(n); });
    BitBtn[static_cast<std::size_t>(n - 1)] = b;
  }
  buildMenus();
  FormCreate();
}

void TForm1::buildMenus() {
  QMenuBar* bar = menuBar();
  auto item = [](QMenu* m, const char* name, const char* caption) {
    QAction* a = m->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    return a;
  };
  N1 = bar->addMenu(QString::fromUtf8("設定"));
  N1->setObjectName("N1");
  Kelvarond1 = item(N1, "Kelvarond1", "パス(TesvoV3)");
  N2 = item(N1, "N2", "ﾃﾞｨｽｸﾄｯﾌﾟにｼｮｰﾄｶｯﾄ作成");
  N9 = bar->addMenu(QString::fromUtf8("表示切替"));
  N9->setObjectName("N9");
  auto* group = new QActionGroup(this);
  op_s = item(N9, "op_s", "横");
  op_v = item(N9, "op_v", "縦");
  for (QAction* a : {op_s, op_v}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  N8 = bar->addAction(QString::fromUtf8("バージョン情報"));
  N8->setObjectName("N8");
  N3 = bar->addMenu(QString::fromUtf8("ヘルプ"));
  N3->setObjectName("N3");
  Menu_hp = item(N3, "Menu_hp", "作者ホームページ");
  N3->addSeparator()->setObjectName("N7");
  Menu_ver = item(N3, "Menu_ver", "ﾊﾞｰｼﾞｮﾝ情報");

  connect(Kelvarond1, &QAction::triggered, this, &TForm1::Kelvarond1Click);
  connect(N2, &QAction::triggered, this, &TForm1::N2Click);
  connect(op_s, &QAction::triggered, this, [this] { op_sClick(op_s); });
  connect(op_v, &QAction::triggered, this, [this] { op_sClick(op_v); });
  connect(N8, &QAction::triggered, this, &TForm1::N8Click);
  connect(Menu_hp, &QAction::triggered, this, &TForm1::Menu_hpClick);
  connect(Menu_ver, &QAction::triggered, this, &TForm1::Menu_verClick);
}

void TForm1::FormCreate() {
  launcher::LauncherSettings s = launcher::readLauncherSettings(launcher::launcherIniPath());
  // The outer corner (frame included) that the last close saw; the frame's own size is not known
  // before the window is shown, the designed one stands in for it.
  const launcher::ButtonLayout designed = launcher::buttonLayout(s.Disp);
  move(placedCorner(QPoint(s.Left, s.Top), QSize(designed.windowWidth, designed.windowHeight),
                    style()->pixelMetric(QStyle::PM_TitleBarHeight)));
  ExePath = s.Path;
  Disp = s.Disp;
  (Disp ? op_v : op_s)->setChecked(true);
  // The window takes its final size before it is made: a window that changes its size between
  // being made and being framed by the window manager is placed by its inner area, which puts the
  // frame above and left of the stored corner and walks the window off the screen, start by start.
  ArrangeButtons(Disp);
}

void TForm1::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TForm1::FormShow() {
  ArrangeButtons(Disp);
  if (launcher::holdsProgram(ExePath)) {
    SetSection = "Setting";
    SetFile = programFolderFor(ExePath) + "/Setting.ini";
  }
  auto states = launcher::buttonStates(ExePath);
  for (std::size_t i = 0; i < states.size(); ++i) {
    BitBtn[i]->setText(buttonText(states[i].caption));
    // A name longer than the button holds is elided; the tip shows all of it, as text.
    BitBtn[i]->setToolTip(states[i].caption.empty() ? QString()
                                                    : Qt::convertFromPlainText(q(states[i].caption), Qt::WhiteSpaceNormal));
    BitBtn[i]->setEnabled(states[i].enabled);
  }
  VerStr = Utility.GetFileVersion(executablePath());
}

void TForm1::ArrangeButtons(bool vertical) {
  launcher::ButtonLayout l = launcher::buttonLayout(vertical);
  for (std::size_t i = 0; i < BitBtn.size(); ++i) {
    const launcher::ButtonBox& b = l.buttons[i];
    BitBtn[i]->setGeometry(b.left, b.top, b.width, b.height);
  }
  // The client area holds the buttons exactly; the frame comes from the window manager.
  centralWidget()->setFixedSize(l.contentWidth(), l.contentHeight());
  setFixedSize(l.contentWidth(), l.contentHeight() + menuBar()->sizeHint().height());
}

void TForm1::BitBtn1Click(int tag) {
  auto command = launcher::launchCommand(ExePath, tag);
  if (command) ExecProgram(command->program, command->arguments);
}

void TForm1::ExecProgram(const std::string& exe, const std::vector<std::string>& args) {
  // No shell: blanks and quotes in the folder's name stay part of the path.
  QProcess process;
  process.setProgram(q(exe));
  QStringList list;
  for (const std::string& a : args) list << q(a);
  process.setArguments(list);
  std::string reason = launcher::startRefusal(exe);
  if (reason.empty()) {
    if (process.startDetached()) return;
    reason = process.errorString().toStdString();
  }
  prompts().show(Prompt::dialog(DialogType::Error, "TesvoV3を起動できません｡\n" + exe + "\n" + reason,
                                PromptButtons::Ok));
}

void TForm1::Kelvarond1Click() {
  std::string start = ExePath.empty() ? homeFolder() : ExePath;
  const std::string caption = "TesvoV3が有るﾌｫﾙﾀﾞ ";
  std::optional<std::string> chosen;
  if (folderDialogHook) {
    chosen = folderDialogHook(caption + start, start);
  } else {
    chosen = chooseFolder(this, q(caption + cp932::pathText(start)), start);
  }
  if (!chosen) return;
  std::string folder = *chosen;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!launcher::holdsProgram(folder)) {
    prompts().show(Prompt::dialog(DialogType::Warning, "選択したﾌｫﾙﾀﾞにTesvoV3が有りません｡\n" + folder,
                                  PromptButtons::Ok));
    return;
  }
  // The buttons show the new folder's sets at the next start.
  ExePath = folder;
}

void TForm1::N2Click() { Utility.CreateShortcut(1, "TesMenu"); }

void TForm1::op_sClick(QAction* item) {
  Disp = item == op_v;
  op_s->setChecked(!Disp);
  op_v->setChecked(Disp);
  ArrangeButtons(Disp);
}

void TForm1::showAbout(const std::string& applicationText) {
  QString text = q(applicationText) + "\nCopyright (C) TesvoV3 developers";
  if (aboutHook) aboutHook(text);
  else QMessageBox::about(this, q(applicationText), text);
}

void TForm1::N8Click() { showAbout("TesMenu Ver" + Utility.GetFileVersion(executablePath())); }

void TForm1::Menu_verClick() { showAbout("TesMenu" + VerStr); }

void TForm1::Menu_hpClick() {
  QUrl url(kHomePage);
  if (openUrlHook) openUrlHook(url);
  else QDesktopServices::openUrl(url);
}

void TForm1::closeEvent(QCloseEvent* e) {
  FormClose();
  e->accept();
}

void TForm1::FormClose() {
  launcher::LauncherSettings s{x(), y(), ExePath, Disp};
  const std::string path = launcher::launcherIniPath();
  std::string error;
  // Reported once; the launcher still closes.
  if (!launcher::writeLauncherSettings(path, s, &error))
    prompts().show(Prompt::dialog(DialogType::Error, config::unwritableSettingsText(path, error), PromptButtons::Ok));
}

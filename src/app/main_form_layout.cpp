// The main window's components, laid out as the window was designed.
#include <algorithm>

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/main_form.h"
#include "app/program_icon.h"
#include "app/ui_fonts.h"
#include "editor/qt/nc_editor.h"

namespace {
// The bevel between two panels.
constexpr int kPanelGap = 2;
}  // namespace

// Builds one sunken label per entry of widths, taking its alignment from the same index of align,
// so align needs at least as many entries. Each panel starts at its designed width with a fit
// maximum of zero, which keeps it fixed until fitToText is called for it.
StatusPanels::StatusPanels(const std::vector<int>& widths, const std::vector<Qt::Alignment>& align,
                           QWidget* parent)
    : QStatusBar(parent) {
  setSizeGripEnabled(false);
  // The panels are placed here, not by the bar's layout: a layout that runs out of room gives
  // the panels less than their widths and lets them overlap.
  for (size_t i = 0; i < widths.size(); ++i) {
    auto* label = new QLabel(this);
    label->setAlignment(align[i] | Qt::AlignVCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    labels_.push_back(label);
    texts_.emplace_back();
    // Fit holds the designed width and the largest width allowed; zero as the largest marks a
    // panel whose width setPanel never changes.
    fits_.push_back(Fit{widths[i], 0});
    widths_.push_back(widths[i]);
  }
  // The labels get their geometry at once instead of waiting for the first resize event.
  placePanels();
}

// The hint is the sum of the current panel widths plus one gap after each. For example,
// StatusBar1's {120, 60, 55, 60, 55, 55, 130} gives 535 + 7 × 2 = 549 pixels. The height is the
// first label's own hint plus four pixels, which leaves room for the two above and one below that
// placePanels uses.
QSize StatusPanels::sizeHint() const {
  int width = 0;
  for (int w : widths_) width += w + kPanelGap;
  const int height = labels_.empty() ? QStatusBar::sizeHint().height() : labels_[0]->sizeHint().height() + 4;
  return {width, height};
}

// The bar never asks the window to grow: what does not fit is cut off at the window's edge.
QSize StatusPanels::minimumSizeHint() const { return {0, sizeHint().height()}; }

// The base class handles the resize first, then the panels are placed again for the new height.
void StatusPanels::resizeEvent(QResizeEvent* e) {
  QStatusBar::resizeEvent(e);
  placePanels();
}

// Panels run left to right, each starting one gap after the previous one ends. With widths 100 and
// 180, the second starts at x = 102. The height leaves two pixels above and one below, and never
// drops under one pixel on a very short bar.
void StatusPanels::placePanels() {
  const int top = 2;
  const int panelHeight = std::max(height() - top - 1, 1);
  int x = 0;
  for (size_t i = 0; i < labels_.size(); ++i) {
    labels_[i]->setGeometry(x, top, widths_[i], panelHeight);
    x += widths_[i] + kPanelGap;
  }
}

// An index out of range is ignored. The full text is stored before any shortening, so panel()
// returns it and fitToText can fit it again.
void StatusPanels::setPanel(int i, const QString& text) {
  if (i < 0 || i >= count()) return;
  texts_[i] = text;
  QLabel* l = labels_[i];
  const Fit& fit = fits_[i];
  // Fixed panels show the text as given, cut off by the label if it is too long.
  if (fit.max == 0) {
    l->setText(text);
    return;
  }
  // Frame and a little air on both sides.
  const int padding = 2 * l->frameWidth() + 8;
  // The width the text needs, measured in the label's own font.
  const int wanted = l->fontMetrics().horizontalAdvance(text) + padding;
  // The width never drops below the designed width and never exceeds the maximum; fitToText keeps
  // these bounds in order, as std::clamp requires. With designed 180 and maximum 360, a text
  // needing 100 gets 180, one needing 300 gets 300, and one needing 500 gets 360.
  const int width = std::clamp(wanted, fit.designed, fit.max);
  // Only a changed width moves the panels, because every panel to its right shifts with it.
  if (widths_[i] != width) {
    widths_[i] = width;
    placePanels();
  }
  // A text wider than the panel is shortened in the middle, so both its start and its end stay
  // visible. It is measured against the width without padding.
  const QString shown = wanted <= width ? text : l->fontMetrics().elidedText(text, Qt::ElideMiddle, width - padding);
  l->setText(shown);
  // The tooltip carries the full text only while the shown text is shortened, and is cleared
  // otherwise.
  l->setToolTip(shown == text ? QString() : text);
}

QString StatusPanels::panel(int i) const { return i >= 0 && i < count() ? texts_[i] : QString(); }

// The maximum is raised to at least the designed width, so the clamp in setPanel keeps valid
// bounds. The stored text is applied again so the new width takes effect at once.
void StatusPanels::fitToText(int i, int maxWidth) {
  if (i < 0 || i >= count()) return;
  fits_[i].max = std::max(maxWidth, fits_[i].designed);
  setPanel(i, texts_[i]);
}

namespace {
// The captions in this file are UTF-8 literals, converted here for Qt.
QString u(const char* s) { return QString::fromUtf8(s); }

// Draws a sunken vertical line two pixels wide and 40 high at x, separating groups of tool-bar
// buttons.
QFrame* vbevel(QWidget* parent, int x) {
  auto* b = new QFrame(parent);
  b->setFrameShape(QFrame::VLine);
  b->setFrameShadow(QFrame::Sunken);
  b->setGeometry(x, 2, 2, 40);
  return b;
}
}  // namespace

// Creates every widget and stores it in the form's members. The connect methods use these
// pointers, so they must run after this.
void TMainForm::buildLayout() {
  setObjectName("MainForm");
  setGeometry(376, 146, 641, 400);
  setFont(uiFont(UiFont::PGothic, 12));
  setWindowIcon(programIcon());
  setMinimumSize(626, 400);
  setAcceptDrops(true);

  auto* central = new QWidget(this);
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  // Tool bar.
  Panel1 = new QFrame(central);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameShape(QFrame::Panel);
  Panel1->setFrameShadow(QFrame::Raised);
  Panel1->setFixedHeight(44);
  // no is the button's slot in SpeedButton, which does not follow the left-to-right order (12 sits
  // between 7 and 8). Each x is a fixed left edge. Steps of 45 instead of 40 leave room for the
  // bevels at 120, 325 and 370.
  struct Btn { int no; int x; const char* caption; int tag; const char* hint; QStyle::StandardPixmap icon; };
  const Btn buttons[] = {
      {1, 0, "新規", 0, "", QStyle::SP_FileIcon},
      {2, 40, "開く", 0, "", QStyle::SP_DialogOpenButton},
      {3, 80, "保存", 0, "", QStyle::SP_DialogSaveButton},
      {4, 125, "切取", 0, "", QStyle::SP_DialogDiscardButton},
      {5, 165, "ｺﾋﾟｰ", 0, "", QStyle::SP_FileDialogDetailedView},
      {6, 205, "貼付", 0, "", QStyle::SP_FileDialogContentsView},
      {7, 245, "戻す", 0, "", QStyle::SP_ArrowBack},
      {12, 285, "検索", 0, "", QStyle::SP_FileDialogInfoView},
      {8, 330, "印刷", 0, "", QStyle::SP_ComputerIcon},
      {9, 375, "受信", 0, "", QStyle::SP_ArrowDown},
      {10, 415, "送信", 1, "", QStyle::SP_ArrowUp},
      {15, 455, "ﾘﾋﾟｰﾄ", 2, "", QStyle::SP_BrowserReload},
      {11, 495, "設定", 0, "通信設定を変更します。", QStyle::SP_FileDialogListView},
      {13, 535, "中止", 0, "送信(受信)を中止します。", QStyle::SP_BrowserStop},
      {14, 575, "ｽﾃｯﾌﾟ", 0, "ｽﾃｯﾌﾟ送信出来ます。", QStyle::SP_MediaSkipForward},
  };
  for (const Btn& b : buttons) {
    auto* tb = new QToolButton(Panel1);
    tb->setObjectName(QString("SpeedButton%1").arg(b.no));
    tb->setText(u(b.caption));
    tb->setIcon(style()->standardIcon(b.icon));
    tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tb->setAutoRaise(true);
    tb->setGeometry(b.x, 2, 40, 40);
    tb->setIconSize(QSize(16, 16));
    // Tag is nonzero only for buttons 10 and 15.
    tb->setProperty("Tag", b.tag);
    // An empty hint leaves the button without a tooltip.
    if (*b.hint) tb->setToolTip(u(b.hint));
    SpeedButton[b.no] = tb;
  }
  vbevel(Panel1, 120);
  vbevel(Panel1, 325);
  vbevel(Panel1, 370);
  v->addWidget(Panel1);

  // Program-number row.
  Panel2 = new QFrame(central);
  Panel2->setObjectName("Panel2");
  Panel2->setFixedHeight(33);
  Label1 = new QLabel(u("データ内のプログラム番号"), Panel2);
  Label1->setObjectName("Label1");
  Label1->move(5, 10);
  Label1->adjustSize();
  ComboBox1 = new QComboBox(Panel2);
  ComboBox1->setObjectName("ComboBox1");
  // The list starts behind the caption, however wide its font makes it, and keeps its right edge.
  const int comboLeft = std::max(145, Label1->geometry().right() + 6);
  ComboBox1->setGeometry(comboLeft, 5, 545 - comboLeft, 23);
  ComboBox1->setEditable(false);
  ComboBox1->setFont(uiFont(UiFont::Gothic, 15));
  BitBtn1 = new QToolButton(Panel2);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(550, 4, 25, 25);
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  BitBtn1->setToolTip(u("手動でﾌﾟﾛｸﾞﾗﾑ番号を抽出します。"));
  Label2 = new QLabel(Panel2);
  Label2->setObjectName("Label2");
  // Label2 covers the same area as the caption and the list, and starts hidden.
  Label2->setGeometry(5, 10, 525, 15);
  Label2->hide();
  // Each lamp is a caption with a read-only, frameless edit below it (y 17 against 1) that shows a
  // coloured mark. Both start hidden. The edit is returned and the caption is handed back through
  // labelOut.
  auto lamp = [&](const char* name, const char* label, int x, const char* text, const char* colour,
                  QLabel*& labelOut) {
    auto* l = new QLabel(u(label), Panel2);
    l->setGeometry(x, 1, 30, 15);
    auto* e = new QLineEdit(u(text), Panel2);
    e->setObjectName(name);
    e->setGeometry(x, 17, 20, 15);
    e->setFrame(false);
    e->setReadOnly(true);
    e->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
    e->hide();
    l->hide();
    labelOut = l;
    return e;
  };
  LabeledEdit1 = lamp("LabeledEdit1", "DSR", 535, " ●", "red", LabeledEdit1Label);
  LabeledEdit2 = lamp("LabeledEdit2", "CTS", 570, " ○", "lime", LabeledEdit2Label);
  v->addWidget(Panel2);

  // Editor area and, behind it, the log view.
  ClientArea = new QStackedWidget(central);
  // Panel3 is added to the stack first, so the editor is page 0 and is shown initially; the
  // read-only log is page 1.
  Panel3 = new QFrame(ClientArea);
  Panel3->setObjectName("Panel3");
  auto* h = new QHBoxLayout(Panel3);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(1);
  RichEdit1 = new NcEditor(Panel3);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setEditorFont(uiFont(UiFont::PGothic, 12));
  RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  h->addWidget(RichEdit1);
  RichEdit2 = new QPlainTextEdit(ClientArea);
  RichEdit2->setObjectName("RichEdit2");
  RichEdit2->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit2->setReadOnly(true);
  ClientArea->addWidget(Panel3);
  ClientArea->addWidget(RichEdit2);
  v->addWidget(ClientArea, 1);

  const auto L = Qt::AlignLeft, C = Qt::AlignHCenter;
  // Seven transfer panels; this bar starts hidden below the editor.
  StatusBar2 = new StatusPanels({100, 180, 100, 80, 40, 50, 50}, {L, L, C, L, C, L, L}, central);
  StatusBar2->setObjectName("StatusBar2");
  StatusBar2->setPanel(6, u("送信:"));
  // The transfer's texts take the room they need; port names here are device paths
  // ("/dev/ttyUSB0"), longer than the "COMn" the panel was made for, and a very long one is shortened.
  StatusBar2->fitToText(1, 360);
  StatusBar2->fitToText(2, 200);
  StatusBar2->fitToText(3, 200);
  StatusBar2->fitToText(4, 160);
  StatusBar2->hide();
  v->addWidget(StatusBar2);
  // StatusBar1 stays visible. Panel 0 holds a fixed caption, and its other panels start empty.
  StatusBar1 = new StatusPanels({120, 60, 55, 60, 55, 55, 130}, {L, C, C, C, L, C, L}, central);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setPanel(0, u("ｻｲｽﾞ"));
  // Every digit of a line number in the millions.
  StatusBar1->fitToText(1, 200);
  v->addWidget(StatusBar1);
  setCentralWidget(central);

  Timer1 = new QTimer(this);
  // Timer1 is made single-shot in connectTransfer. Timer2 gets no interval here, so it keeps
  // QTimer's default of zero unless one is set before it starts.
  Timer1->setInterval(2000);
  Timer2 = new QTimer(this);
  Timer4 = new QTimer(this);
  // Timer4 starts at 500 ms. finishReceive and openSearchHit shorten it to 100.
  Timer4->setInterval(500);
}

void TMainForm::buildMenus() {
  QMenuBar* bar = menuBar();
  // item adds a named action with an optional shortcut; an empty key sequence sets none.
  auto item = [](QMenu* m, const char* name, const char* caption, QKeySequence key = {}) {
    QAction* a = m->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
  };
  auto menu = [&](const char* name, const char* caption) {
    QMenu* m = bar->addMenu(u(caption));
    m->setObjectName(name);
    return m;
  };

  FileNew = menu("FileNew", "ファイル(&F)");
  open1 = item(FileNew, "open1", "新規作成");
  FileOpen = item(FileNew, "FileOpen", "開く");
  FileSave = item(FileNew, "FileSave", "上書き保存");
  FileSaveAs = item(FileNew, "FileSaveAs", "名前を付けて保存");
  FileSearch = item(FileNew, "FileSearch", "ﾌｧｲﾙ検索から開く");
  FileNew->addSeparator();
  opSave = item(FileNew, "opSave", "ｏ番号分割保存");
  FileNew->addSeparator();
  PrintSetting = item(FileNew, "PrintSetting", "印刷設(ﾌﾟﾘﾝﾀ)");
  FilePrint = item(FileNew, "FilePrint", "印刷");
  FileNew->addSeparator();
  DeskTop_set = item(FileNew, "DeskTop_set", "ﾃﾞｨｽｸﾄｯﾌﾟにｼｮｰﾄｶｯﾄ作成");
  SendTo_set = item(FileNew, "SendTo_set", "SendTo(送る)に登録");
  FileNew->addSeparator();
  // Five hidden entries with empty captions and Tags 1 to 5, followed by a hidden separator.
  for (int i = 0; i < 5; ++i) {
    MenuFile[i] = item(FileNew, QString("MenuFile%1").arg(i).toUtf8().constData(), "");
    MenuFile[i]->setProperty("Tag", i + 1);
    MenuFile[i]->setVisible(false);
  }
  // addSeparator returns an action, so this separator can be hidden and shown along with those
  // entries.
  FileNone3 = FileNew->addSeparator();
  FileNone3->setObjectName("FileNone3");
  FileNone3->setVisible(false);
  FileExit1 = item(FileNew, "FileExit1", "終了");

  EditMenu = menu("EditMenu", "編集(&E)");
  EditUndo = item(EditMenu, "EditUndo", "元に戻す", QKeySequence("Ctrl+Z"));
  EditMenu->addSeparator();
  EditCut = item(EditMenu, "EditCut", "切り取り", QKeySequence("Ctrl+X"));
  EditCopy = item(EditMenu, "EditCopy", "コピー", QKeySequence("Ctrl+C"));
  EditPaste = item(EditMenu, "EditPaste", "貼り付け", QKeySequence("Ctrl+V"));
  EditDelete = item(EditMenu, "EditDelete", "削除", QKeySequence("Ctrl+Del"));
  EditMenu->addSeparator();
  EditAll = item(EditMenu, "EditAll", "すべて選択", QKeySequence("Ctrl+A"));
  EditDateTime = item(EditMenu, "EditDateTime", "日付と時刻を挿入");
  EditDate = item(EditMenu, "EditDate", "日付を挿入");

  FindMenu = menu("FindMenu", "検索・置換(&S)");
  FindDo = item(FindMenu, "FindDo", "検索");
  FindNext = item(FindMenu, "FindNext", "次を検索(F3)");
  Replace = item(FindMenu, "Replace", "置換");
  FindMenu->addSeparator();
  FileSearch1 = item(FindMenu, "FileSearch1", "ﾌｧｲﾙ検索");

  SetMenu = menu("SetMenu", "通信設定選択");
  // A QActionGroup is exclusive by default, so checking one communication setting unchecks the
  // others.
  auto* group = new QActionGroup(this);
  // Both arrays are indexed by set number, so entry 0 is unused. Set 10 uses Alt+A because there
  // is no single digit left for it.
  const char* setCaptions[] = {"", "設定１", "設定２", "設定３", "設定４", "設定５", "設定６", "設定７",
                               "設定８", "設定９", "設定１０", "OSP専用_NO.1", "OSP専用_NO.2"};
  const char* setKeys[] = {"", "Shift+Alt+1", "Shift+Alt+2", "Shift+Alt+3", "Shift+Alt+4", "Shift+Alt+5",
                           "Shift+Alt+6", "Shift+Alt+7", "Shift+Alt+8", "Shift+Alt+9", "Shift+Alt+A",
                           "Shift+Alt+O", "Shift+Alt+P"};
  for (int n = 1; n <= 12; ++n) {
    // A separator sets settings 11 and 12 apart from 1 to 10.
    if (n == 11) SetMenu->addSeparator();
    Set[n] = item(SetMenu, QString("Set%1").arg(n).toUtf8().constData(), setCaptions[n], QKeySequence(setKeys[n]));
    Set[n]->setCheckable(true);
    // Tag repeats the set number, 1 to 12.
    Set[n]->setProperty("Tag", n);
    group->addAction(Set[n]);
  }

  OpMenu = menu("OpMenu", "設定");
  setting_op = item(OpMenu, "setting_op", "オプション設定");
  User_op = item(OpMenu, "User_op", "ﾕｰｻﾞ定義(拡張子)");
  OpMenu->addSeparator();
  icon_show = item(OpMenu, "icon_show", "最小化時はﾀｽｸﾄﾚｲのみ表示");
  icon_show->setVisible(false);
  send_step = item(OpMenu, "send_step", "ｽﾃｯﾌﾟ送信有効");
  send_step->setCheckable(true);
  OpMenu->addSeparator();
  ono_op = item(OpMenu, "ono_op", "ﾌﾟﾛｸﾞﾗﾑ番号自動検索無効");
  ono_op->setCheckable(true);

  Menu_log = menu("Menu_log", "通信ﾛｸﾞ");
  Menu_send = item(Menu_log, "Menu_send", "送信(PCからNC)");
  // The log items carry Tags 1 to 4, in menu order.
  Menu_send->setProperty("Tag", 1);
  Menu_read = item(Menu_log, "Menu_read", "受信(NCからPC)");
  Menu_read->setProperty("Tag", 2);
  Menu_dnc = item(Menu_log, "Menu_dnc", "DNC(ｻﾌﾞﾌﾟﾛｸﾞﾗﾑ呼出)");
  Menu_dnc->setProperty("Tag", 3);
  Menu_log->addSeparator();
  Menu_log_e = item(Menu_log, "Menu_log_e", "ログ表示終了");
  Menu_log_e->setProperty("Tag", 4);

  Menu_help = menu("Menu_help", "ヘルプ(&H)");
  Menu_help1 = item(Menu_help, "Menu_help1", "ヘルプ目次(&H)");
  Menu_help->addSeparator();
  Menu_hp = item(Menu_help, "Menu_hp", "作者ホームページ");
  Menu_help->addSeparator();
  Menu_ver = item(Menu_help, "Menu_ver", "ﾊﾞｰｼﾞｮﾝ情報");
}

void TMainForm::buildPopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  // The popup repeats the Edit menu's keys. With WidgetShortcut, a key acts only while the popup
  // itself has focus, so it does not compete with the main menu's action for the same key.
  auto item = [this](const char* name, const char* caption, QKeySequence key = {}) {
    QAction* a = PopupMenu1->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    if (!key.isEmpty()) {
      a->setShortcut(key);
      // The key text is shown explicitly, since some platforms hide shortcuts in context menus by
      // default.
      a->setShortcutVisibleInContextMenu(true);
      a->setShortcutContext(Qt::WidgetShortcut);   // the main menu owns the working shortcut
    }
    return a;
  };
  EditUndo_s = item("EditUndo_s", "元に戻す", QKeySequence("Ctrl+Z"));
  PopupMenu1->addSeparator();
  EditCut_s = item("EditCut_s", "切り取り", QKeySequence("Ctrl+X"));
  EditCopy_s = item("EditCopy_s", "コピー", QKeySequence("Ctrl+C"));
  EditPaste_s = item("EditPaste_s", "貼り付け", QKeySequence("Ctrl+V"));
  EditDelete_s = item("EditDelete_s", "削除", QKeySequence("Ctrl+Del"));
  PopupMenu1->addSeparator();
  EditAll_s = item("EditAll_s", "全て選択", QKeySequence("Ctrl+A"));
  FileNukidasi = item("FileNukidasi", "ﾌﾟﾛｸﾞﾗﾑ選択(ｶｰｿﾙ位置)");
  PopupMenu1->addSeparator();
  EditDateTime_s = item("EditDateTime_s", "日付と時刻を挿入");
  EditDate_s = item("EditDate_s", "日付を挿入");
  PopupMenu1->addSeparator();
  FindDo_s = item("FindDo_s", "検索");
  // jump and jump_bp are connected in connectJump, which therefore has to run after this menu is
  // built.
  jump = item("jump", "飛び先検索(GOTO,G65,M98)");
  Replace_s = item("Replace_s", "置換");
  PopupMenu1->addSeparator();
  jump_bp = item("jump_bp", "ﾌﾞﾚｰｸﾎﾟｲﾝﾄに移動");
}

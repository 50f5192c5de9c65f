/*
 * Builds the communication-settings dialog for the current set: a name field, four tab pages
 * (receive, send, send options, general) and the 保存 and 戻る buttons. FormShow reads the set again
 * from settingIniPath() into currentCommSetting(), fills every widget while filling_ is set, and
 * records what is shown in shown_. After that any change enables Button1, which serves as the mark
 * for unsaved changes. Button1Click checks the wait time and two texts, builds a TCommSetting with
 * editedSet, and hands it to saveSetdata together with shown_. Closing passes through done() and
 * FormClose. A test mail is sent on a QThread, and the result comes back to testMailDone on the
 * dialog's thread.
 */
#include "config/qt/setdata_form.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <initializer_list>

#include "config/ini_file.h"
#include "config/main_ini.h"
#include "config/options.h"
#include "config/setdata_rules.h"
#include "util/cp932.h"
#include "util/font_names.h"
#include "util/prompts.h"
#include "util/qt/window_frame.h"
#include "util/utility.h"

// The destructor clears this pointer only while it still points at that dialog.
TSetdataForm* SetdataForm = nullptr;

namespace {

constexpr int kWidth = 427;
constexpr int kHeight = 466;
// Limit in CP932 bytes, enforced as the user types by Cp932LengthValidator on Edit1.
constexpr int kNameMaxBytes = 41;
constexpr int kLabelLeft = 10;
// Labels run from x 10 to 4 pixels before the box column at 112, which makes them 98 wide.
constexpr int kBoxLeft = 112;
constexpr int kBoxWidth = 280;
constexpr int kRowHeight = 20;

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

// Colours are kept as int colour values; the config helpers convert them to and from RGB parts.
QColor colour(int colorRef) {
  config::Rgb c = config::colorRefToRgb(colorRef);
  return QColor(c.r, c.g, c.b);
}
int colorRef(const QColor& c) { return config::rgbToColorRef(c.red(), c.green(), c.blue()); }

// Typed letters become capitals, as the stored switches and the skip text are compared that way.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the text in place and always accepts it, so pasted text turns into capitals as well:
  // "abc" becomes "ABC".
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// A mail header value cannot hold a line break, also not one that is pasted.
class SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // Invalid makes the line edit refuse the whole change, so the earlier text stays.
    return input.contains('\n') || input.contains('\r') ? Invalid : Acceptable;
  }
};

// The set's name is at most 41 bytes in the file's encoding.
class Cp932LengthValidator : public QValidator {
 public:
  Cp932LengthValidator(size_t maxBytes, QObject* parent) : QValidator(parent), max_(maxBytes) {}
  State validate(QString& input, int&) const override {
    // The text is counted after conversion to CP932, where a full-width character takes two bytes
    // and a half-width one takes one. An edit that would pass 41 bytes is refused.
    return cp932::toCp932(ss(input)).size() > max_ ? Invalid : Acceptable;
  }

 private:
  size_t max_;
};

QLabel* rowLabel(QWidget* page, const QString& name, const char* caption, int top) {
  auto* l = new QLabel(QString::fromUtf8(caption), page);
  l->setObjectName(name);
  // The label sits 2 pixels lower than the box and is 2 pixels shorter, so its text lines up with
  // the box text.
  l->setGeometry(kLabelLeft, top + 2, kBoxLeft - kLabelLeft - 4, kRowHeight - 2);
  return l;
}

QComboBox* box(QWidget* page, const QString& name, std::initializer_list<const char*> items, int left, int top,
               int width) {
  auto* b = new QComboBox(page);
  b->setObjectName(name);
  b->setEditable(false);
  for (const char* i : items) b->addItem(QString::fromUtf8(i));
  // Boxes are 2 pixels taller than a row.
  b->setGeometry(left, top, width, kRowHeight + 2);
  return b;
}

QComboBox* rowBox(QWidget* page, const QString& name, std::initializer_list<const char*> items, int top) {
  return box(page, name, items, kBoxLeft, top, kBoxWidth);
}

// The tops of a page's rows, one after another.
struct Rows {
  int top;
  int pitch;
  int next() {
    const int t = top;
    top += pitch;
    return t;
  }
};

// The data length and parity that the free code uses, side by side on one row.
struct FramingRow {
  QLabel* lengthLabel;
  QComboBox* length;
  QLabel* parityLabel;
  QComboBox* parity;
};
// Object names are built from side, so "Read" gives ReadLab2a, ReadBox2a, ReadLab2b and ReadBox2b.
// The parity box runs from 272 to 392, the same right edge as a full-width row box (112 + 280).
FramingRow framingRow(QWidget* page, const QString& side, int top) {
  FramingRow r;
  r.lengthLabel = rowLabel(page, side + "Lab2a", "ﾃﾞｰﾀ長", top);
  r.length = box(page, side + "Box2a", {"7", "8"}, kBoxLeft, top, 80);
  r.parityLabel = new QLabel(QString::fromUtf8("ﾊﾟﾘﾃｨ"), page);
  r.parityLabel->setObjectName(side + "Lab2b");
  r.parityLabel->setGeometry(kBoxLeft + 96, top + 2, 60, kRowHeight - 2);
  r.parity = box(page, side + "Box2b", {"無し", "偶数", "奇数"}, kBoxLeft + 160, top, kBoxWidth - 160);
  return r;
}

// The label sits above the edit, which starts 17 pixels lower. The label is returned through the
// out-parameter and is made the edit's buddy.
QLineEdit* labeledEdit(QWidget* page, const char* name, const char* caption, int top, int width, QLabel** label) {
  *label = new QLabel(QString::fromUtf8(caption), page);
  (*label)->setObjectName(QString(name) + "Label");
  (*label)->setGeometry(kLabelLeft, top, 380, 16);
  auto* e = new QLineEdit(page);
  e->setObjectName(name);
  e->setGeometry(kLabelLeft, top + 17, width, 22);
  (*label)->setBuddy(e);
  return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top, int width) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setGeometry(left, top, width, 26);
  // Enter in a field never presses a button.
  b->setAutoDefault(false);
  return b;
}

// Red (colour value 255) for a box that its device does not use, else the window-text colour.
void markLabel(QLabel* label, bool unused) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText,
             unused ? QColor(255, 0, 0) : label->parentWidget()->palette().color(QPalette::WindowText));
  label->setPalette(p);
}

// An index outside the list shows no item: a stored 9 in a box of 7 items shows a blank box.
void setBox(QComboBox* b, int index) { b->setCurrentIndex(index >= 0 && index < b->count() ? index : -1); }

// A box with no item chosen (its stored index was outside the list) keeps the stored value.
int chosen(const QComboBox* b, int stored) { return b->currentIndex() < 0 ? stored : b->currentIndex(); }

std::string chosenPort(const QComboBox* b, const std::string& stored) {
  // A port is stored as the item's data and not its text, since portBoxFor gives each item both a
  // text and a port.
  return b->currentIndex() < 0 ? stored : ss(b->currentData().toString());
}

// Both the main Return key and the keypad Enter key count as Return.
bool isReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Used for the sample when no host.fontFor is given; the set's family comes first, and then the
// fallbacks.
QFont defaultFontFor(const std::string& family, int pointSize) {
  QFont f;
  f.setFamilies({qs(family), "Noto Sans Mono CJK JP", "Noto Sans CJK JP"});
  f.setPointSize(config::fontPointSize(pointSize));
  return f;
}

}  // namespace

// Unlike the options dialog, this one can also be minimised.
TSetdataForm::TSetdataForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName("SetdataForm");
  setWindowTitle(QString::fromUtf8("通信設定"));
  QFont f;
  f.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), "MS PGothic", "Noto Sans CJK JP"});
  f.setPixelSize(12);
  setFont(f);
  setFixedSize(kWidth, kHeight);
  // The serial device list is used by IsPortUsable and fillPortBoxes.
  devices = std::make_unique<config::SystemSerialDevices>();

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(8, 8, kWidth - 16, 22);
  Edit1->setValidator(new Cp932LengthValidator(kNameMaxBytes, Edit1));

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setGeometry(8, 36, kWidth - 16, 384);
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  TabSheet2 = new QWidget;
  TabSheet2->setObjectName("TabSheet2");
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName("TabSheet3");
  TabSheet4 = new QWidget;
  TabSheet4->setObjectName("TabSheet4");
  PageControl1->addTab(TabSheet1, QString::fromUtf8("受信設定"));
  PageControl1->addTab(TabSheet2, QString::fromUtf8("送信設定"));
  PageControl1->addTab(TabSheet3, QString::fromUtf8("送信ｵﾌﾟｼｮﾝ"));
  PageControl1->addTab(TabSheet4, QString::fromUtf8("全般共通"));
  // All the pages are built before connectChanges, which connects widgets from every page.
  buildReceivePage();
  buildSendPage();
  buildOptionPage();
  buildGeneralPage();

  Button1 = button(this, "Button1", "保存", 112, 430, 96);
  Button2 = button(this, "Button2", "戻る", 220, 430, 96);
  connect(Button1, &QPushButton::clicked, this, &TSetdataForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TSetdataForm::Button2Click);
  // Connected last, so that building the widgets cannot enable Button1.
  connectChanges();
}

TSetdataForm::~TSetdataForm() {
  // The sending thread writes into this dialog's state when it ends.
  if (mailThread_) mailThread_->wait();
  // Waiting first keeps the thread from writing into a dialog that is already gone.
  if (SetdataForm == this) SetdataForm = nullptr;
}

void TSetdataForm::buildReceivePage() {
  QWidget* p = TabSheet1;
  // Thirteen rows at a 26-pixel pitch; the last one starts at 320.
  Rows rows{8, 26};
  auto next = [&] { return rows.next(); };
  int y = next();
  ReadLab1 = rowLabel(p, "ReadLab1", "通信速度", y);
  ReadBox1 = rowBox(p, "ReadBox1", {"1200", "2400", "4800", "9600", "14400", "19200", "ﾃｰﾌﾟﾘｰﾀﾞより受信"}, y);
  y = next();
  ReadLab2 = rowLabel(p, "ReadLab2", "受信コード", y);
  ReadBox2 = rowBox(p, "ReadBox2", {"EIA又はISO（自動判別）", "ASCII", "EIA", "ISO", "任意"}, y);
  y = next();
  // The four framing widgets are shown only while the code box is on the free code
  // (showFreeFraming).
  const FramingRow readFraming = framingRow(p, "Read", y);
  ReadLab2a = readFraming.lengthLabel;
  ReadBox2a = readFraming.length;
  ReadLab2b = readFraming.parityLabel;
  ReadBox2b = readFraming.parity;
  y = next();
  ReadLab3 = rowLabel(p, "ReadLab3", "ｽﾄｯﾌﾟﾋﾞｯﾄ", y);
  ReadBox3 = rowBox(p, "ReadBox3", {"1", "2"}, y);
  y = next();
  ReadLab4 = rowLabel(p, "ReadLab4", "通信ﾎﾟｰﾄ", y);
  // Empty until fillPortBoxes fills it at each FormShow.
  ReadBox4 = rowBox(p, "ReadBox4", {}, y);
  y = next();
  ReadLab5 = rowLabel(p, "ReadLab5", "O番号", y);
  ReadBox5 = rowBox(p, "ReadBox5", {"受信ﾃﾞｰﾀそのまま", "：はＯに変換（注釈内は除く）", "Ｏは：に変換"}, y);
  y = next();
  ReadLab6 = rowLabel(p, "ReadLab6", "ｽﾍﾟｰｽ処理", y);
  ReadBox6 = rowBox(p, "ReadBox6",
                    {"ﾜｰﾄﾞ毎にｽﾍﾟｰｽ挿入", "ｽﾍﾟｰｽ削除", "受信ﾃﾞｰﾀそのまま(先頭,末尾のｽﾍﾟｰｽは削除)",
                     "受信ﾃﾞｰﾀそのまま(ｽﾍﾟｰｽを含む)"},
                    y);
  y = next();
  ReadLab7 = rowLabel(p, "ReadLab7", "受信開始信号", y);
  ReadBox7 = rowBox(p, "ReadBox7", {"NC機の信号で開始", "NC機の信号使用しない"}, y);
  y = next();
  ReadLab8 = rowLabel(p, "ReadLab8", "ﾃｰﾌﾟﾘｰﾀﾞ利用", y);
  ReadBox8 = rowBox(p, "ReadBox8", {"受信開始時、ﾃｰﾌﾟﾊﾟﾝﾁに開始信号を送信", "開始信号を送信しない"}, y);
  y = next();
  ReadLab9 = rowLabel(p, "ReadLab9", "受信ﾊﾞｯﾌｧ", y);
  ReadBox9 = rowBox(p, "ReadBox9", {"128", "256", "512", "1024", "2048", "3072", "4096"}, y);
  y = next();
  ReadLab10 = rowLabel(p, "ReadLab10", "改行ｺｰﾄﾞ", y);
  ReadBox10 = rowBox(p, "ReadBox10", {"LF", "LF+CR", "CR"}, y);
  y = next();
  ReadLab11 = rowLabel(p, "ReadLab11", "ﾌﾛｰｺﾝﾄﾛｰﾙ", y);
  ReadBox11 = rowBox(p, "ReadBox11", {"標準", "RTS/CTS"}, y);
  y = next();
  ReadLab12 = rowLabel(p, "ReadLab12", "％付加", y);
  ReadBox12 = rowBox(p, "ReadBox12", {"先頭のみ％を付加", "最後尾のみ％を付加", "前後に％を付加", "前後とも％を付けない"},
                     y);
}

void TSetdataForm::buildSendPage() {
  QWidget* p = TabSheet2;
  // Fifteen rows at a 23-pixel pitch; the last one starts at 328.
  Rows rows{6, 23};
  auto next = [&] { return rows.next(); };
  int y = next();
  SendLab1 = rowLabel(p, "SendLab1", "通信速度", y);
  SendBox1 = rowBox(p, "SendBox1", {"1200", "2400", "4800", "9600", "14400", "19200", "ﾃｰﾌﾟﾊﾟﾝﾁに送信"}, y);
  y = next();
  SendLab2 = rowLabel(p, "SendLab2", "送信ｺｰﾄﾞ", y);
  SendBox2 = rowBox(p, "SendBox2", {"ISO", "EIA", "ASCII", "任意"}, y);
  y = next();
  const FramingRow sendFraming = framingRow(p, "Send", y);
  SendLab2a = sendFraming.lengthLabel;
  SendBox2a = sendFraming.length;
  SendLab2b = sendFraming.parityLabel;
  SendBox2b = sendFraming.parity;
  y = next();
  SendLab3 = rowLabel(p, "SendLab3", "ｽﾄｯﾌﾟﾋﾞｯﾄ", y);
  SendBox3 = rowBox(p, "SendBox3", {"1", "2"}, y);
  y = next();
  SendLab4 = rowLabel(p, "SendLab4", "通信ﾎﾟｰﾄ", y);
  SendBox4 = rowBox(p, "SendBox4", {}, y);
  y = next();
  SendLab5 = rowLabel(p, "SendLab5", "送信開始信号", y);
  SendBox5 = rowBox(p, "SendBox5", {"NC機の信号で開始", "NC機の信号使用しない"}, y);
  y = next();
  SendLab6 = rowLabel(p, "SendLab6", "ﾃﾞｰﾀの始め", y);
  SendBox6 = rowBox(p, "SendBox6", {"無し", "%", "%%", "% *", "前処理1のみ", "前処理2のみ", "前処理1+%", "前処理2+%"}, y);
  y = next();
  SendLab7 = rowLabel(p, "SendLab7", "ﾃﾞｰﾀの終わり", y);
  SendBox7 = rowBox(p, "SendBox7", {"改行コード+%", "改行コード+無し", "改行コード+%%", "%のみ", "%%のみ"}, y);
  y = next();
  SendLab8 = rowLabel(p, "SendLab8", "ﾌｨｰﾄﾞ長さ", y);
  SendBox8 = rowBox(p, "SendBox8", {"無し", "50mm", "100mm", "150mm"}, y);
  y = next();
  SendLab9 = rowLabel(p, "SendLab9", "送信ﾊﾞｯﾌｧ", y);
  SendBox9 = rowBox(p, "SendBox9",
                    {"2", "3", "4", "5", "6", "7", "8", "9", "10", "20", "30", "40", "50", "100", "150", "200", "250",
                     "300", "400", "500"},
                    y);
  y = next();
  SendLab10 = rowLabel(p, "SendLab10", "ｳｪｲﾄﾀｲﾑ", y);
  // The wait time is free text: SendBox10KeyPress filters its keys and parseWaitTime checks it on
  // save.
  SendBox10 = new QLineEdit(p);
  SendBox10->setObjectName("SendBox10");
  SendBox10->setGeometry(kBoxLeft, y, 80, kRowHeight + 2);
  y = next();
  SendLab11 = rowLabel(p, "SendLab11", "ﾌﾛｰｺﾝﾄﾛｰﾙ", y);
  SendBox11 = rowBox(p, "SendBox11", {"標準", "RTS/CTS"}, y);
  y = next();
  SendLab12 = rowLabel(p, "SendLab12", "ﾁｪｯｸ ｶｳﾝﾀ", y);
  SendBox12 = rowBox(p, "SendBox12",
                     {"10",  "15",  "20",  "25",  "30",  "35",  "40",  "45",  "50",  "60",
                      "70",  "80",  "90",  "100", "120", "140", "160", "180", "200", "250",
                      "300", "350", "400", "450", "500", "600", "700", "800", "900", "1000"},
                     y);
  // No code here enables this box, yet its index still goes through setBox and chosen like the
  // others.
  SendBox12->setEnabled(false);
  y = next();
  SendLab13 = rowLabel(p, "SendLab13", "改行コード", y);
  SendBox13 = rowBox(p, "SendBox13", {"LF", "CR+LF", "CR+LF+LF", "CR"}, y);
  y = next();
  SendLab14 = rowLabel(p, "SendLab14", "DNC運転", y);
  SendBox14 = rowBox(p, "SendBox14", {"通常運転(ｻﾌﾞﾌﾟﾛｸﾞﾗﾑ呼出無しDNC運転可)", "DNC運転(ｻﾌﾞﾌﾟﾛｸﾞﾗﾑ呼出有り)"}, y);
}

void TSetdataForm::buildOptionPage() {
  QWidget* p = TabSheet3;
  OpLab1 = labeledEdit(p, "OpLab1", "送信しない文字列", 8, 380, &OpLab1Label);
  OpLab1->setValidator(new UpperCaseValidator(OpLab1));
  OpLab2 = labeledEdit(p, "OpLab2", "送り速度Ｆの小数点は送信しない(Y/N)", 56, 30, &OpLab2Label);
  OpLab3 = labeledEdit(p, "OpLab3", "ｼｰｹﾝｽ番号は送信しない(Y/N)", 104, 30, &OpLab3Label);
  OpLab4 = labeledEdit(p, "OpLab4", "送信完了(中止)をﾒｰﾙで知らせる(Y/N)", 152, 30, &OpLab4Label);
  // Each switch field holds one capital letter, and OpLab2KeyPress lets only switch keys in.
  for (QLineEdit* e : {OpLab2, OpLab3, OpLab4}) {
    e->setMaxLength(1);
    e->setValidator(new UpperCaseValidator(e));
  }
  OpLab5 = labeledEdit(p, "OpLab5", "送り先ﾒｰﾙｱﾄﾞﾚｽ（複数不可)", 200, 380, &OpLab5Label);
  OpLab6 = labeledEdit(p, "OpLab6", "件名", 248, 380, &OpLab6Label);
  // Both mail fields refuse line breaks, pasted ones included.
  for (QLineEdit* e : {OpLab5, OpLab6}) e->setValidator(new SingleLineValidator(e));
  OpBtn = button(p, "OpBtn", "送信テスト", kLabelLeft, 300, 110);
  connect(OpBtn, &QPushButton::clicked, this, &TSetdataForm::OpBtnClick);
}

void TSetdataForm::buildGeneralPage() {
  QWidget* p = TabSheet4;
  SRLab1 = labeledEdit(p, "SRLab1", "フォルダ", 8, 340, &SRLab1Label);
  SRBtn0 = new QToolButton(p);
  SRBtn0->setObjectName("SRBtn0");
  SRBtn0->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  SRBtn0->setGeometry(kLabelLeft + 346, 24, 28, 26);
  connect(SRBtn0, &QToolButton::clicked, this, &TSetdataForm::SRBtn0Click);

  SRGrBox1 = new QGroupBox(QString::fromUtf8("環境"), p);
  SRGrBox1->setObjectName("SRGrBox1");
  SRGrBox1->setGeometry(kLabelLeft, 64, 380, 200);
  SRChkBox1 = new QCheckBox(QString::fromUtf8("文字環境の個別保存を行う"), SRGrBox1);
  SRChkBox1->setObjectName("SRChkBox1");
  SRChkBox1->setGeometry(12, 22, 350, 20);
  // With autoFillBackground the palette's Window colour paints the sample's background.
  SRLab2 = new QLabel(QString::fromUtf8(" 文字色/背景 "), SRGrBox1);
  SRLab2->setObjectName("SRLab2");
  SRLab2->setGeometry(12, 50, 354, 90);
  SRLab2->setAlignment(Qt::AlignCenter);
  SRLab2->setAutoFillBackground(true);
  SRBtn1 = button(SRGrBox1, "SRBtn1", "文字色", 12, 156, 110);
  SRBtn2 = button(SRGrBox1, "SRBtn2", "背景色", 134, 156, 110);
  SRBtn3 = button(SRGrBox1, "SRBtn3", "文字", 256, 156, 110);
  SRChkBox2 = new QCheckBox(QString::fromUtf8("画面表示位置/サイズの個別保存を行う"), p);
  SRChkBox2->setObjectName("SRChkBox2");
  SRChkBox2->setGeometry(kLabelLeft + 12, 276, 360, 20);
  connect(SRBtn1, &QPushButton::clicked, this, &TSetdataForm::SRBtn1Click);
  connect(SRBtn2, &QPushButton::clicked, this, &TSetdataForm::SRBtn2Click);
  connect(SRBtn3, &QPushButton::clicked, this, &TSetdataForm::SRBtn3Click);
  connect(SRChkBox1, &QCheckBox::clicked, this, &TSetdataForm::SRChkBox1Click);
  // Both check boxes use the same slot. It enables the font and colour buttons from SRChkBox1
  // alone and marks a change, whichever box was clicked.
  connect(SRChkBox2, &QCheckBox::clicked, this, &TSetdataForm::SRChkBox1Click);
}

void TSetdataForm::connectChanges() {
  // Each of these boxes only enables Button1. ReadBox1 and SendBox1 are also connected below, so a
  // speed change both marks a change and applies its device rules.
  for (QComboBox* b : {ReadBox1, ReadBox2a, ReadBox2b, ReadBox3, ReadBox4, ReadBox5, ReadBox6, ReadBox7, ReadBox8,
                       ReadBox9, ReadBox10, ReadBox11, ReadBox12, SendBox1, SendBox2a, SendBox2b, SendBox3, SendBox4,
                       SendBox5, SendBox6, SendBox7, SendBox8, SendBox9, SendBox11, SendBox12, SendBox13, SendBox14})
    connect(b, &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_) ReadBox1Change();
    });
  // The code boxes are kept out of the list above, because their own slots also show or hide the
  // framing row.
  connect(ReadBox2, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) ReadBox2Change();
  });
  connect(SendBox2, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) SendBox2Change();
  });
  // Choosing a speed item, with the mouse or the keys, applies its device's rules.
  connect(ReadBox1, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) ReadBox1Click();
  });
  connect(SendBox1, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) SendBox1Click();
  });
  // Each text change, the name included, marks a change.
  for (QLineEdit* e : {Edit1, SendBox10, OpLab1, OpLab2, OpLab3, OpLab4, OpLab5, OpLab6, SRLab1})
    connect(e, &QLineEdit::textChanged, this, [this] {
      if (!filling_) ReadBox1Change();
    });
  // These fields filter their key presses through eventFilter.
  for (QLineEdit* e : {SendBox10, OpLab2, OpLab3, OpLab4, SRLab1}) e->installEventFilter(this);
}

bool TSetdataForm::IsPortUsable(int n) const {
  return config::isPortUsable(*devices, n, OptionValues.ExcludedPort1, OptionValues.ExcludedPort2);
}

void TSetdataForm::showEvent(QShowEvent* event) {
  // A restore from the task bar shows the window again (a spontaneous show): what is typed stays.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

void TSetdataForm::FormShow() {
  const DialogPlace place = centreOnSavedBounds(width(), height());
  placeFrameAt(this, {place.left, place.top});
  // PosDirPath is used by FormClose when it writes the dialog position.
  PosDirPath = IniPath.empty() ? std::string() : config::readSetdataDirPath(IniPath);
  // What another instance saved since this one loaded the set is shown, and taken over.
  TCommSetting& set = config::currentCommSetting();
  // set refers to the shared current setting, so reading the set here replaces it for every user
  // of currentCommSetting().
  set = config::readCommSetting(config::settingIniPath(), CurrentSetNo);
  // These four options are taken over before the fill. The two switch items enable OpLab2 and
  // OpLab3, and the excluded ports shape the port lists.
  if (!IniPath.empty())
    config::followMainIni(IniPath,
                          {&TOptionValues::FDecimalItem, &TOptionValues::SeqNumberItem, &TOptionValues::ExcludedPort1,
                           &TOptionValues::ExcludedPort2},
                          OptionValues, config::MainIniStored.Options);
  filling_ = true;
  fillFromSet(set);
  filling_ = false;
  // A save writes the keys that differ from what the boxes show now. While the set keeps no font of
  // its own the sample shows the editor's, so the font keys are compared with the file's.
  shown_ = editedSet(set.SendWaitMs);
  shown_.FontName = set.FontName;
  shown_.FontSize = set.FontSize;
  shown_.FontColor = set.FontColor;
  shown_.ScreenColor = set.ScreenColor;
  // The first page is shown, with nothing to save yet.
  Button1->setEnabled(false);
  PageControl1->setCurrentIndex(0);
}

void TSetdataForm::fillFromSet(const TCommSetting& s) {
  Edit1->setText(qs(s.Name));
  setBox(ReadBox1, s.ReadSpeed);
  setBox(ReadBox2, s.ReadCode);
  setBox(ReadBox2a, s.ReadDataBits);
  setBox(ReadBox2b, s.ReadParity);
  setBox(ReadBox3, s.ReadStopBits);
  setBox(ReadBox5, s.ReadPrefixChange);
  setBox(ReadBox6, s.ReadSpaces);
  setBox(ReadBox7, s.ReadStartSignal);
  setBox(ReadBox8, s.ReadPunchSignal);
  setBox(ReadBox9, s.ReadBuffer);
  setBox(ReadBox10, s.ReadLineEnd);
  setBox(ReadBox11, s.ReadFlowControl);
  setBox(ReadBox12, s.ReadPercent);

  setBox(SendBox1, s.SendSpeed);
  setBox(SendBox2, s.SendCode);
  setBox(SendBox2a, s.SendDataBits);
  setBox(SendBox2b, s.SendParity);
  setBox(SendBox3, s.SendStopBits);
  setBox(SendBox5, s.SendStartSignal);
  setBox(SendBox6, s.SendStartChar);
  setBox(SendBox7, s.SendEndChar);
  setBox(SendBox8, s.SendFeed);
  setBox(SendBox9, s.SendBuffer);
  SendBox10->setText(QString::number(s.SendWaitMs));
  setBox(SendBox11, s.SendFlowControl);
  setBox(SendBox12, s.SendCheckCount);
  setBox(SendBox13, s.SendLineEnd);
  setBox(SendBox14, s.SendDnc);
  // Runs after both code boxes are set, because it reads their indexes.
  showFreeFraming();

  OpLab1->setText(qs(s.SendSkipText));
  // An empty switch shows "N". shown_ then holds "N" as well, so this default alone does not make
  // a save write the key.
  OpLab2->setText(qs(s.SendNoFDecimal.empty() ? "N" : s.SendNoFDecimal));
  OpLab3->setText(qs(s.SendNoSeqNumber.empty() ? "N" : s.SendNoSeqNumber));
  OpLab4->setText(qs(s.MailNotify));
  OpLab5->setText(qs(s.MailAddress));
  OpLab6->setText(qs(s.MailSubject));
  // The two switch fields can be edited only while the matching option switch is Y.
  OpLab2->setEnabled(switchIsY(OptionValues.FDecimalItem));
  OpLab3->setEnabled(switchIsY(OptionValues.SeqNumberItem));
  SRLab1->setText(qs(s.Folder));

  // Runs after the excluded ports were taken over in FormShow.
  fillPortBoxes(s);
  applyReadDevice();
  applySendDevice();

  // For set numbers 11 and 12 the name and SendBox14 are locked. editedSet still reads them, so
  // their shown values are saved.
  const bool osp = CurrentSetNo == 11 || CurrentSetNo == 12;
  Edit1->setEnabled(!osp);
  SendBox14->setEnabled(!osp);

  SRChkBox1->setChecked(s.OwnFont);
  // A set with its own font shows that font in the sample. Otherwise the sample shows the editor's
  // look from host.editorLook, or the look of the set itself when no host hook is given.
  if (s.OwnFont) {
    setSample(s.FontName, s.FontSize, s.FontColor, s.ScreenColor);
  } else {
    config::SetLook look = host.editorLook ? host.editorLook() : config::lookOf(s);
    setSample(look.FontName, look.FontSize, look.FontColor, look.ScreenColor);
  }
  for (QPushButton* b : {SRBtn1, SRBtn2, SRBtn3}) b->setEnabled(s.OwnFont);
  SRChkBox2->setChecked(s.OwnPosition);
}

void TSetdataForm::fillPortBoxes(const TCommSetting& s) {
  // The list leaves out the two excluded ports.
  const std::vector<std::string> list =
      config::buildPortList(*devices, OptionValues.ExcludedPort1, OptionValues.ExcludedPort2);
  // Each pair holds a box and a pointer to its stored port. A stored port missing from the list is
  // checked on its own, and portBoxFor then gives the items and the index to select.
  for (auto [b, stored] : {std::pair{ReadBox4, &s.ReadPort}, std::pair{SendBox4, &s.SendPort}}) {
    b->clear();
    const bool listed = std::find(list.begin(), list.end(), *stored) != list.end();
    const bool usable = !listed && config::isStoredPortUsable(*devices, *stored, OptionValues.ExcludedPort1,
                                                              OptionValues.ExcludedPort2);
    const config::PortBox items = config::portBoxFor(list, *stored, usable);
    for (const config::PortItem& i : items.items) b->addItem(qs(i.text), qs(i.port));
    b->setCurrentIndex(items.selected);
  }
}

void TSetdataForm::applyReadDevice() {
  // When the speed box shows the device item, the seven boxes it does not use are disabled with
  // red labels, and only ReadBox8 is used.
  const bool reader = ReadBox1->currentIndex() == config::kDeviceSpeed;
  for (auto [b, l] : std::initializer_list<std::pair<QComboBox*, QLabel*>>{
           {ReadBox2, ReadLab2}, {ReadBox3, ReadLab3}, {ReadBox5, ReadLab5}, {ReadBox6, ReadLab6},
           {ReadBox7, ReadLab7}, {ReadBox9, ReadLab9}, {ReadBox10, ReadLab10}}) {
    b->setEnabled(!reader);
    markLabel(l, reader);
  }
  ReadBox8->setEnabled(reader);
  markLabel(ReadLab8, !reader);
}

void TSetdataForm::applySendDevice() {
  // With the punch chosen, SendBox5 and SendBox9 are disabled with red labels and SendBox8 is
  // enabled. Without it, SendBox3 and its label are set back to usable as well.
  const bool punch = SendBox1->currentIndex() == config::kDeviceSpeed;
  for (auto [b, l] : std::initializer_list<std::pair<QComboBox*, QLabel*>>{{SendBox5, SendLab5}, {SendBox9, SendLab9}}) {
    b->setEnabled(!punch);
    markLabel(l, punch);
  }
  SendBox8->setEnabled(punch);
  markLabel(SendLab8, !punch);
  if (!punch) {
    SendBox3->setEnabled(true);
    markLabel(SendLab3, false);
  }
}

void TSetdataForm::showFreeFraming() {
  const bool readFree = ReadBox2->currentIndex() == config::kFreeReadCode;
  for (QWidget* w : std::initializer_list<QWidget*>{ReadLab2a, ReadBox2a, ReadLab2b, ReadBox2b}) w->setVisible(readFree);
  const bool sendFree = SendBox2->currentIndex() == config::kFreeSendCode;
  for (QWidget* w : std::initializer_list<QWidget*>{SendLab2a, SendBox2a, SendLab2b, SendBox2b}) w->setVisible(sendFree);
}

// The four values are stored as well as shown: editedSet saves them, and the colour and font
// buttons start from them.
void TSetdataForm::setSample(const std::string& fontName, int pointSize, int textColor, int backColor) {
  sampleFontName_ = fontName;
  sampleFontSize_ = pointSize;
  sampleText_ = textColor;
  sampleBack_ = backColor;
  SRLab2->setFont(host.fontFor ? host.fontFor(fontName, pointSize) : defaultFontFor(fontName, pointSize));
  QPalette p = SRLab2->palette();
  p.setColor(QPalette::WindowText, colour(textColor));
  p.setColor(QPalette::Window, colour(backColor));
  SRLab2->setPalette(p);
}

void TSetdataForm::ReadBox1Change() { Button1->setEnabled(true); }

void TSetdataForm::ReadBox2Change() {
  showFreeFraming();
  Button1->setEnabled(true);
}

void TSetdataForm::SendBox2Change() {
  showFreeFraming();
  Button1->setEnabled(true);
}

void TSetdataForm::ReadBox1Click() { applyReadDevice(); }

void TSetdataForm::SendBox1Click() { applySendDevice(); }

void TSetdataForm::SRChkBox1Click() {
  for (QPushButton* b : {SRBtn1, SRBtn2, SRBtn3}) b->setEnabled(SRChkBox1->isChecked());
  Button1->setEnabled(true);
}

TCommSetting TSetdataForm::editedSet(int waitMs) const {
  // Starting from the current setting keeps every field without a widget at its stored value.
  TCommSetting s = config::currentCommSetting();
  s.ReadSpeed = chosen(ReadBox1, s.ReadSpeed);
  s.ReadCode = chosen(ReadBox2, s.ReadCode);
  s.ReadStopBits = chosen(ReadBox3, s.ReadStopBits);
  s.ReadPort = chosenPort(ReadBox4, s.ReadPort);
  s.ReadPrefixChange = chosen(ReadBox5, s.ReadPrefixChange);
  s.ReadSpaces = chosen(ReadBox6, s.ReadSpaces);
  s.ReadStartSignal = chosen(ReadBox7, s.ReadStartSignal);
  s.ReadPunchSignal = chosen(ReadBox8, s.ReadPunchSignal);
  s.ReadBuffer = chosen(ReadBox9, s.ReadBuffer);
  s.ReadLineEnd = chosen(ReadBox10, s.ReadLineEnd);
  s.ReadFlowControl = chosen(ReadBox11, s.ReadFlowControl);
  s.ReadPercent = chosen(ReadBox12, s.ReadPercent);

  s.SendSpeed = chosen(SendBox1, s.SendSpeed);
  s.SendCode = chosen(SendBox2, s.SendCode);
  s.SendStopBits = chosen(SendBox3, s.SendStopBits);
  s.SendPort = chosenPort(SendBox4, s.SendPort);
  s.SendStartSignal = chosen(SendBox5, s.SendStartSignal);
  s.SendStartChar = chosen(SendBox6, s.SendStartChar);
  s.SendEndChar = chosen(SendBox7, s.SendEndChar);
  s.SendFeed = chosen(SendBox8, s.SendFeed);
  s.SendBuffer = chosen(SendBox9, s.SendBuffer);
  // The wait time comes from the caller, which has already parsed the box text.
  s.SendWaitMs = waitMs;
  s.SendFlowControl = chosen(SendBox11, s.SendFlowControl);
  s.SendCheckCount = chosen(SendBox12, s.SendCheckCount);
  s.SendLineEnd = chosen(SendBox13, s.SendLineEnd);
  s.SendDnc = chosen(SendBox14, s.SendDnc);
  s.SendSkipText = ss(OpLab1->text());
  s.SendNoFDecimal = ss(OpLab2->text());
  s.SendNoSeqNumber = ss(OpLab3->text());
  s.SendDataBits = chosen(SendBox2a, s.SendDataBits);
  s.SendParity = chosen(SendBox2b, s.SendParity);
  s.ReadDataBits = chosen(ReadBox2a, s.ReadDataBits);
  s.ReadParity = chosen(ReadBox2b, s.ReadParity);
  s.MailNotify = ss(OpLab4->text());
  s.MailAddress = ss(OpLab5->text());
  s.MailSubject = ss(OpLab6->text());
  s.Folder = ss(SRLab1->text());

  s.OwnFont = SRChkBox1->isChecked();
  s.FontName = sampleFontName_;
  s.FontSize = sampleFontSize_;
  s.FontColor = sampleText_;
  s.ScreenColor = sampleBack_;
  s.OwnPosition = SRChkBox2->isChecked();
  // The window position is the main window's bounds now, from host.mainBounds or else
  // SavedMainBounds.
  const TWindowBounds b = host.mainBounds ? host.mainBounds() : SavedMainBounds;
  s.PosTop = b.Top;
  s.PosLeft = b.Left;
  s.PosHeight = b.Height;
  s.PosWidth = b.Width;
  s.Name = ss(Edit1->text());
  return s;
}

void TSetdataForm::Button1Click() {
  // The wait time and the texts are checked before anything is taken over, so a refused save
  // changes nothing.
  int waitMs = 0;
  switch (config::parseWaitTime(ss(SendBox10->text()), waitMs)) {
    // An empty wait time only takes the focus back, without a message.
    case config::WaitTimeCheck::Empty:
      PageControl1->setCurrentWidget(TabSheet2);
      SendBox10->setFocus();
      return;
    case config::WaitTimeCheck::Invalid:
      PageControl1->setCurrentWidget(TabSheet2);
      SendBox10->setFocus();
      prompts().show(Prompt::box(config::kWaitTimeCaption, config::kWaitTimeText, PromptButtons::Ok,
                                 PromptIcon::Exclamation));
      // The focus is set again after the modal message, which took it away.
      SendBox10->setFocus();
      return;
    case config::WaitTimeCheck::Ok:
      break;
  }
  // Only the skip text and the mail address are checked for characters that CP932 lacks; the first
  // failing field is reported and the save stops.
  for (auto [edit, field] : {std::pair{OpLab1, config::kSkipTextField}, std::pair{OpLab5, config::kMailAddressField}}) {
    const std::string missing = cp932::missingCharacters(ss(edit->text()));
    if (missing.empty()) continue;
    PageControl1->setCurrentWidget(TabSheet3);
    edit->setFocus();
    prompts().show(Prompt::box(config::kMissingCharacterCaption, config::missingCharacterText(field, missing),
                               PromptButtons::Ok, PromptIcon::Exclamation));
    edit->setFocus();
    return;
  }
  const int n = config::validSetNo(CurrentSetNo);
  const std::string path = config::settingIniPath();
  std::string error;
  // saveSetdata receives shown_ so that it can write only the keys that differ. On failure the
  // error is shown near the dialog and Button1 stays enabled, so the changes still count as
  // unsaved.
  if (!config::saveSetdata(path, n, editedSet(waitMs), SRChkBox1->isChecked(), &shown_, &error)) {
    prompts().show(Prompt::dialog(DialogType::Error, config::unwritableSettingsText(path, error), PromptButtons::Ok)
                       .at(x() + 50, y() + 50));
    return;
  }
  // The saved set is loaded again through the host when it is given, or else straight from the
  // file.
  if (host.loadCommSetting) host.loadCommSetting(n);
  else config::loadCommSetting(path, n);
  Button1->setEnabled(false);
}

void TSetdataForm::Button2Click() { close(); }

void TSetdataForm::FormClose() {
  // Only unsaved changes lead to the question. Any answer other than IDYES saves first, and the
  // position is always written with the directory read at FormShow.
  if (Button1->isEnabled()) {
    LastAnswer = prompts().show(Prompt::box(config::kSetdataCaption, config::kSetdataCloseQuestion,
                                            PromptButtons::YesNo, PromptIcon::Information));
    if (LastAnswer != IDYES) Button1Click();
  }
  config::writeDialogPosition("SetdataPos", x(), y(), &PosDirPath);
}

void TSetdataForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TSetdataForm::keyPressEvent(QKeyEvent* event) {
  // Without a cancel button Escape does not close the dialog.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Returns true to swallow the key. Backspace always passes, and Return is swallowed only while the
// field is empty. Keys without text, such as arrows and shortcuts, pass; any character that
// isWaitTimeKey refuses is swallowed.
bool TSetdataForm::SendBox10KeyPress(int key, const QString& text) {
  if (key == Qt::Key_Backspace) return false;
  if (isReturn(key)) return SendBox10->text().isEmpty();
  for (QChar c : text)
    if (!config::isWaitTimeKey(c.unicode())) return true;
  return false;
}

// Uses the same rules as the wait time, with isSwitchKey deciding the characters.
bool TSetdataForm::OpLab2KeyPress(QLineEdit* edit, int key, const QString& text) {
  if (key == Qt::Key_Backspace) return false;
  if (isReturn(key)) return edit->text().isEmpty();
  for (QChar c : text)
    if (!config::isSwitchKey(c.unicode())) return true;
  return false;
}

// A refused folder character is reported and swallowed; every other key passes.
bool TSetdataForm::SRLab1KeyPress(int key, const QString& text) {
  if (key == Qt::Key_Backspace || isReturn(key)) return false;
  for (QChar c : text) {
    if (config::isRefusedFolderKey(c.unicode())) {
      prompts().show(Prompt::box(config::kFolderKeyCaption, config::kFolderKeyText, PromptButtons::Ok,
                                 PromptIcon::Error));
      return true;
    }
  }
  return false;
}

bool TSetdataForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Shortcuts (copy, paste, select all) are not typed characters.
    const bool typed = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // With Ctrl, Alt or Meta held the text is dropped, so the handlers see no characters and let
    // the shortcut through.
    const QString text = typed ? k->text() : QString();
    if (watched == SendBox10) return SendBox10KeyPress(k->key(), text);
    if (watched == OpLab2 || watched == OpLab3 || watched == OpLab4)
      return OpLab2KeyPress(static_cast<QLineEdit*>(watched), k->key(), text);
    if (watched == SRLab1) return SRLab1KeyPress(k->key(), text);
  }
  return QDialog::eventFilter(watched, event);
}

void TSetdataForm::OpBtnClick() {
  // Only one test mail is sent at a time; the button stays off until testMailDone.
  if (mailThread_) return;
  const std::string address = ss(OpLab5->text());
  if (!config::isTestMailAddress(address)) {
    prompts().show(Prompt::box(config::kTestMailCaption, config::kTestMailAddressText, PromptButtons::Ok,
                               PromptIcon::Information));
    return;
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The mail service takes the file's encoding; the sending waits, so it runs beside the window.
  const std::string to = cp932::toCp932(address);
  const std::string subject = cp932::toCp932(ss(OpLab6->text()));
  const std::string body = cp932::toCp932(config::testMailBody(local));
  const mail::Settings settings = Utility.MailSettings();
  auto result = std::make_shared<mail::Result>(mail::Result::ProgramFailed);
  OpBtn->setEnabled(false);
  mailThread_ = QThread::create([=] { *result = mail::send(settings, to, subject, body); });
  // finished is raised on the new thread. With this dialog as context the slot runs on the
  // dialog's thread, after the result was written.
  connect(mailThread_, &QThread::finished, this, [this, result] { testMailDone(static_cast<int>(*result)); });
  mailThread_->start();
}

void TSetdataForm::testMailDone(int result) {
  // deleteLater, because this runs from the thread's own finished signal.
  mailThread_->deleteLater();
  mailThread_ = nullptr;
  OpBtn->setEnabled(true);
  const auto r = static_cast<mail::Result>(result);
  prompts().show(Prompt::box(config::kTestMailCaption, config::testMailResultText(r), PromptButtons::Ok,
                             r == mail::Result::Sent ? PromptIcon::Information : PromptIcon::Error));
}

void TSetdataForm::SRBtn0Click() {
  const std::string stored = config::currentCommSetting().Folder;
  std::error_code ec;
  // The browser starts in the stored folder when it exists, and otherwise at "/".
  const bool exists = !stored.empty() && std::filesystem::is_directory(stored, ec);
  const std::string caption = "現ﾃﾞｨﾚｸﾄﾘ " + stored;
  std::optional<std::string> picked;
  if (folderDialogHook) {
    picked = folderDialogHook(caption, exists ? stored : "/");
  } else {
    QString dir = QFileDialog::getExistingDirectory(this, qs(caption), qs(exists ? stored : "/"));
    if (!dir.isEmpty()) picked = ss(dir);
  }
  // On cancel the browser hands back the folder it started in, when that exists.
  std::string folder = picked ? *picked : (exists ? stored : std::string());
  if (!folder.empty()) SRLab1->setText(qs(folder));
}

std::optional<QColor> TSetdataForm::pickColour(int initialRef) {
  const QColor initial = colour(initialRef);
  // A set colorDialogHook takes the place of QColorDialog.
  if (colorDialogHook) return colorDialogHook(initial);
  QColor picked = QColorDialog::getColor(initial, this);
  // An invalid colour means the dialog was cancelled.
  if (!picked.isValid()) return std::nullopt;
  return picked;
}

void TSetdataForm::SRBtn1Click() {
  if (std::optional<QColor> c = pickColour(sampleText_)) setSample(sampleFontName_, sampleFontSize_, colorRef(*c), sampleBack_);
  // Button1 is enabled even when the pick was cancelled.
  Button1->setEnabled(true);
}

void TSetdataForm::SRBtn2Click() {
  if (std::optional<QColor> c = pickColour(sampleBack_)) setSample(sampleFontName_, sampleFontSize_, sampleText_, colorRef(*c));
  Button1->setEnabled(true);
}

void TSetdataForm::SRBtn3Click() {
  const QFont initial = SRLab2->font();
  std::optional<QFont> f;
  if (fontDialogHook) {
    f = fontDialogHook(initial);
  } else {
    bool ok = false;
    QFont picked = QFontDialog::getFont(&ok, initial, this);
    if (ok) f = picked;
  }
  if (f) {
    // A stored name that stands for an installed font stays as it is while that font is kept; a
    // font that stands in for a Windows one is stored by the Windows name.
    std::string name = fonts::storedFontName(ss(f->family()));
    // When the chosen family is the one shown at the start, whether as requested or as resolved,
    // the stored name is kept.
    if (f->family() == QFontInfo(initial).family() || f->family() == initial.family()) name = sampleFontName_;
    // A font sized in pixels reports a point size of -1, so the earlier size is kept.
    const int size = f->pointSize() > 0 ? f->pointSize() : sampleFontSize_;
    setSample(name, size, sampleText_, sampleBack_);
  }
  Button1->setEnabled(true);
}

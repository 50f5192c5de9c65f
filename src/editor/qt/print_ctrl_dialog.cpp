/*
 * Shows the print options from PrintOptions, lets the user change them and the printer choice, and
 * writes them back only on 保存. Opening the dialog runs FormShow, which fills the controls from
 * PrintOptions and then disables 保存. Every later change to a box or a margin edit enables it
 * again. The margin edits pass their key presses through this dialog's event filter, which lets
 * only digits and editing keys reach them. Every way of closing ends in done, which stores the
 * dialog's position.
 */
#include "editor/qt/print_ctrl_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

#include "config/ini_file.h"
#include "config/main_ini.h"
#include "config/options.h"
#include "editor/qt/print_form.h"
#include "util/qt/window_frame.h"
#include "util/window_bounds.h"

// The dialog currently in use, if any; the destructor clears it only when it still points at the
// dialog being destroyed.
TPrintCtrlDlg* PrintCtrlDlg = nullptr;

namespace {

constexpr int kWidth = 330;
constexpr int kHeight = 250;

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, int top) {
  auto* b = new QCheckBox(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setGeometry(24, top, 200, 22);
  return b;
}

// The width an edit needs to show its widest value whole, with its frame and the air around its text.
int fieldWidthFor(QLineEdit* e) {
  // The widest of the ten digits sets the width, so any two-digit value fits whatever font the
  // edit uses.
  const QFontMetrics fm(e->font());
  int digit = 0;
  for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, fm.horizontalAdvance(QLatin1Char(c)));
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  const QMargins tm = e->textMargins();
  // The edit keeps two pixels beside its text on each side, and one for the cursor.
  const QSize text(digit * e->maxLength() + 2 * 2 + 1 + tm.left() + tm.right(), fm.height());
  // The style adds the frame around the text size; with an 8-pixel digit and no text margins, the
  // text part is 8 * 2 + 5 = 21 pixels.
  return e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, e).width();
}

QLineEdit* marginEdit(QWidget* parent, const char* name, const char* caption, int tag, int left, int top) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setProperty("Tag", tag);
  // Two digits keep each margin in 0..99; the key filter below lets only digits in.
  e->setMaxLength(2);
  e->setAlignment(Qt::AlignRight);
  // The caption's blanks hold the field: the name stands before it and the unit behind it. The blanks
  // of the designed caption are narrower than the field in most fonts, so the field takes the room
  // its largest value needs and the unit moves behind it.
  const QString text = QString::fromUtf8(caption);
  // Only the text before the first blank is the name and only the text after the last blank is the
  // unit, so the caption must carry the blanks between them, as the constructor's captions do.
  auto* nameLabel = new QLabel(text.left(text.indexOf(' ')), parent);
  auto* unitLabel = new QLabel(text.mid(text.lastIndexOf(' ') + 1), parent);
  const QFontMetrics fm(nameLabel->font());
  const int nameWidth = fm.horizontalAdvance(nameLabel->text());
  const int blanks = fm.horizontalAdvance(text.mid(nameLabel->text().size(), text.lastIndexOf(' ') + 1 - nameLabel->text().size()));
  // The field is never narrower than its widest value, even when the caption's blanks are
  // narrower.
  const int fieldWidth = std::max(fieldWidthFor(e), blanks - 8);
  nameLabel->setGeometry(left, top, nameWidth + 2, 22);
  // Each part starts a few pixels after the previous one: with the name 36 pixels wide at left 24,
  // the field starts at 64; with the field 30 wide, its right() is 93 and the unit starts at 98.
  e->setGeometry(left + nameWidth + 4, top, fieldWidth, 22);
  unitLabel->setGeometry(e->geometry().right() + 5, top, fm.horizontalAdvance(unitLabel->text()) + 4, 22);
  nameLabel->setBuddy(e);
  // The name and unit collapsed into one spaced string give screen readers a label for the field.
  e->setAccessibleName(text.simplified());
  return e;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, int left, int top, int width) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setGeometry(left, top, width, 28);
  return b;
}

}  // namespace

TPrintCtrlDlg::TPrintCtrlDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("PrintCtrlDlg");
  setWindowTitle(QString::fromUtf8("印刷設定"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // A fixed size together with the fixed-size hint keeps the hand-placed widget geometry below
  // valid.
  setFixedSize(kWidth, kHeight);

  CkBoxFilePath = checkBox(this, "CkBoxFilePath", "フルパス名を印刷", 14);
  CkBoxFileName = checkBox(this, "CkBoxFileName", "ファイル名を印刷", 40);
  CkBoxLineNo = checkBox(this, "CkBoxLineNo", "行番号を印刷", 66);
  CkBoxPageNum = checkBox(this, "CkBoxPageNum", "ページ番号を印刷", 92);
  Edit1 = marginEdit(this, "Edit1", "左余白        ㎜", 1, 24, 128);
  Edit2 = marginEdit(this, "Edit2", "上余白        ㎜", 2, 174, 128);
  Edit3 = marginEdit(this, "Edit3", "下余白        ㎜", 3, 24, 160);
  Edit4 = marginEdit(this, "Edit4", "右余白        ㎜", 4, 174, 160);
  Button1 = button(this, "Button1", "保存", 16, 204, 90);
  Button2 = button(this, "Button2", "戻る", 118, 204, 90);
  Button3 = button(this, "Button3", "プリンタ設定", 220, 204, 96);

  connect(CkBoxFilePath, &QCheckBox::toggled, this, &TPrintCtrlDlg::CkBoxFilePathClick);
  connect(CkBoxFileName, &QCheckBox::toggled, this, &TPrintCtrlDlg::CkBoxFileNameClick);
  // The line-number box has no rule of its own, so the page-number handler serves it: it only
  // enables 保存.
  connect(CkBoxLineNo, &QCheckBox::toggled, this, &TPrintCtrlDlg::CkBoxPageNumClick);
  connect(CkBoxPageNum, &QCheckBox::toggled, this, &TPrintCtrlDlg::CkBoxPageNumClick);
  for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) {
    connect(e, &QLineEdit::textChanged, this, &TPrintCtrlDlg::CkBoxPageNumClick);
    e->installEventFilter(this);
  }
  connect(Button1, &QPushButton::clicked, this, &TPrintCtrlDlg::Button1Click);
  // This goes through the overridden done, so 戻る also stores the position; the title bar's close
  // button goes through done as well.
  connect(Button2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  connect(Button3, &QPushButton::clicked, this, &TPrintCtrlDlg::Button3Click);
}

TPrintCtrlDlg::~TPrintCtrlDlg() {
  if (PrintCtrlDlg == this) PrintCtrlDlg = nullptr;
}

void TPrintCtrlDlg::FormShow() {
  const DialogPlace place = centreOnSavedBounds(width(), height());
  placeFrameAt(this, {place.left, place.top});
  // Each box runs its handler, so the two header boxes stay exclusive.
  CkBoxFilePath->setChecked(PrintOptions.PrintFullPath);
  CkBoxFileName->setChecked(PrintOptions.PrintFileName);
  CkBoxPageNum->setChecked(PrintOptions.PrintPageNo);
  CkBoxLineNo->setChecked(PrintOptions.PrintLineNo);
  Edit1->setText(QString::number(PrintOptions.LeftMargin));
  Edit2->setText(QString::number(PrintOptions.TopMargin));
  Edit3->setText(QString::number(PrintOptions.BottomMargin));
  Edit4->setText(QString::number(PrintOptions.RightMargin));
  // This must come last: the setChecked and setText calls above fire the change handlers, which
  // enable 保存 whenever a value differs from the last showing.
  Button1->setEnabled(false);
}

void TPrintCtrlDlg::showEvent(QShowEvent* event) {
  // The controls are filled before the base class shows the dialog, so the old values never
  // appear.
  FormShow();
  QDialog::showEvent(event);
}

void TPrintCtrlDlg::CkBoxFilePathClick() {
  if (CkBoxFilePath->isChecked()) CkBoxFileName->setChecked(false);
  Button1->setEnabled(true);
}

void TPrintCtrlDlg::CkBoxFileNameClick() {
  if (CkBoxFileName->isChecked()) CkBoxFilePath->setChecked(false);
  Button1->setEnabled(true);
}

void TPrintCtrlDlg::CkBoxPageNumClick() { Button1->setEnabled(true); }

bool TPrintCtrlDlg::Edit1KeyPress(QLineEdit* edit, int key, const QString& text) {
  // Enter is dropped only while the edit is empty; with a value it passes on as usual.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return edit->text().isEmpty();
  if (key == Qt::Key_Backspace) return false;
  // Keys that type nothing (arrows, Delete, Tab) move or edit as usual.
  if (text.isEmpty() || !text.at(0).isPrint()) return false;
  // Only a single typed digit gets through; any other printable text, such as "-" or "a", is
  // dropped.
  return !(text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'));
}

bool TPrintCtrlDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) {
      if (watched == e) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The key goes to the margin edit only when Edit1KeyPress returns false.
        return Edit1KeyPress(e, key->key(), key->text());
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TPrintCtrlDlg::Button1Click() {
  auto margin = [](QLineEdit* e) {
    bool ok = false;
    const int v = e->text().toInt(&ok);
    // Text that does not read as a non-negative number, such as an empty field, saves as 0.
    return ok && v >= 0 ? v : 0;
  };
  PrintOptions.PrintFullPath = CkBoxFilePath->isChecked();
  PrintOptions.PrintFileName = CkBoxFileName->isChecked();
  PrintOptions.PrintPageNo = CkBoxPageNum->isChecked();
  PrintOptions.PrintLineNo = CkBoxLineNo->isChecked();
  PrintOptions.LeftMargin = margin(Edit1);
  PrintOptions.TopMargin = margin(Edit2);
  PrintOptions.BottomMargin = margin(Edit3);
  PrintOptions.RightMargin = margin(Edit4);
  done(QDialog::Accepted);
}

void TPrintCtrlDlg::Button3Click() {
  // When the hook is set, it replaces the platform dialog and the stored target is left alone.
  if (printerSetupHook) {
    printerSetupHook();
    return;
  }
  if (!PrintForm) return;
  // The dialog opens on the printer chosen last and, when accepted, replaces that choice;
  // cancelling keeps the previous target.
  std::unique_ptr<QPrinter> printer = TPrintForm::makePrinter(PrintForm->Target);
  QPrintDialog dialog(printer.get(), this);
  dialog.setWindowTitle(QString::fromUtf8("プリンタ設定"));
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  // Choosing the printer prints nothing yet.
  if (auto* box = dialog.findChild<QDialogButtonBox*>())
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText("OK");
  if (dialog.exec() == QDialog::Accepted) PrintForm->Target = TPrintForm::targetOf(*printer);
}

void TPrintCtrlDlg::FormClose() {
  config::writeDialogPosition("PrintSetPos", x(), y());
}

void TPrintCtrlDlg::done(int result) {
  // Saving the position here covers every way of closing, since 保存, 戻る and the close button all
  // end in done.
  FormClose();
  QDialog::done(result);
}

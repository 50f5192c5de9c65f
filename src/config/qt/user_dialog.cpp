/*
 * Builds the fixed-size dialog for the two user-defined file types. Each show fills its four edits
 * from OptionValues, and 変更 normalises them, stores them back and closes. Key presses on the edits
 * reach eventFilter, which sends them to one of two filters: in a name edit Enter moves focus to
 * 変更, and in a mask edit Enter applies the mask rule while refused characters are dropped with an
 * error prompt. Every button closes through done, which records the position under "UserPos";
 * Escape is swallowed.
 */
#include "config/qt/user_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "config/file_types.h"
#include "config/ini_file.h"
#include "config/main_ini.h"
#include "config/options.h"
#include "util/prompts.h"
#include "util/qt/window_frame.h"
#include "util/window_bounds.h"

TUser* User = nullptr;

namespace {

constexpr int kWidth = 402;
constexpr int kHeight = 160;

// The config layer holds UTF-8 std::string, so these two convert it to and from QString for the
// edits.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

// Creates a 22-pixel-high edit with its caption label 18 pixels above it, so top 30 puts the label
// at 12 to 28; the label takes the edit's name plus "Label" and is its buddy.
QLineEdit* labeledEdit(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                       QLabel** label) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(left, top, width, 22);
  *label = new QLabel(caption, parent);
  (*label)->setObjectName(QString(name) + "Label");
  (*label)->setGeometry(left, top - 18, width, 16);
  (*label)->setBuddy(edit);
  return edit;
}

// Every button is 100 by 28 pixels.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setGeometry(left, top, 100, 28);
  return b;
}

}  // namespace

TUser::TUser(QWidget* parent) : QDialog(parent) {
  setObjectName("User");
  setWindowTitle("ﾕｰｻﾞ定義");
  // Fixed single border without border icons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kWidth, kHeight);

  LabeledEdit1 = labeledEdit(this, "LabeledEdit1", "ﾕｰｻﾞ定義１(表示名)", 16, 30, 200, &LabeledEdit1Label);
  LabeledEdit2 = labeledEdit(this, "LabeledEdit2", "拡張子", 232, 30, 154, &LabeledEdit2Label);
  LabeledEdit3 = labeledEdit(this, "LabeledEdit3", "ﾕｰｻﾞ定義２(表示名)", 16, 80, 200, &LabeledEdit3Label);
  LabeledEdit4 = labeledEdit(this, "LabeledEdit4", "拡張子", 232, 80, 154, &LabeledEdit4Label);
  Button1 = button(this, "Button1", "変更", 30, 120);
  Button2 = button(this, "Button2", "中止", 151, 120);
  Button3 = button(this, "Button3", "戻る", 272, 120);

  setTabOrder(LabeledEdit1, LabeledEdit2);
  setTabOrder(LabeledEdit2, LabeledEdit3);
  setTabOrder(LabeledEdit3, LabeledEdit4);
  setTabOrder(LabeledEdit4, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button3);

  // The filter lets eventFilter see key presses before the edits do, so a filter can drop a key.
  for (QLineEdit* e : {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4}) e->installEventFilter(this);
  connect(Button1, &QPushButton::clicked, this, &TUser::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TUser::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TUser::Button3Click);
}

void TUser::fillFromOptions() {
  const config::UserTypes t = config::userTypesOf(OptionValues);
  LabeledEdit1->setText(qs(t.Name1));
  LabeledEdit2->setText(qs(t.Mask1));
  LabeledEdit3->setText(qs(t.Name2));
  LabeledEdit4->setText(qs(t.Mask2));
}

void TUser::FormShow() {
  // centreOnSavedBounds gets the dialog's own fixed size to centre it.
  const DialogPlace place = centreOnSavedBounds(width(), height());
  placeFrameAt(this, {place.left, place.top});
  fillFromOptions();
}

void TUser::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TUser::FormClose() {
  // The position is kept for the record only; the dialog always centres itself.
  config::writeDialogPosition("UserPos", x(), y());
}

// All three buttons end here, so the position is written on each close.
void TUser::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TUser::Button1Click() {
  // The normalised values are written back into the edits, so the dialog shows exactly what was
  // stored.
  config::UserTypes t = config::normaliseUserTypes(
      {ss(LabeledEdit1->text()), ss(LabeledEdit2->text()), ss(LabeledEdit3->text()), ss(LabeledEdit4->text())});
  LabeledEdit2->setText(qs(t.Mask1));
  LabeledEdit4->setText(qs(t.Mask2));
  LabeledEdit1->setText(qs(t.Name1));
  LabeledEdit3->setText(qs(t.Name2));
  config::storeUserTypes(t, OptionValues);
  done(QDialog::Accepted);
}

void TUser::Button2Click() {
  // Refilling from OptionValues throws away whatever was typed before the dialog closes.
  fillFromOptions();
  done(QDialog::Rejected);
}

void TUser::Button3Click() { done(QDialog::Rejected); }

bool TUser::LabeledEdit1KeyPress(QLineEdit*, int key, const QString&) {
  // Returning true consumes Enter, so it neither reaches the edit nor triggers a button.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Button1->setFocus();
    return true;
  }
  return false;
}

bool TUser::MaskKeyPress(QLineEdit* edit, int key, const QString& text) {
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (!edit->text().isEmpty()) {
      edit->setText(qs(config::applyMaskRule(ss(edit->text()))));
      Button1->setFocus();
    }
    return true;  // Enter in an empty mask does nothing
  }
  // Backspace returns here, before its text is checked against the refused characters.
  if (key == Qt::Key_Backspace) return false;
  // One refused character drops the whole key press, after one prompt.
  for (QChar c : text) {
    if (config::isRefusedMaskChar(c.unicode())) {
      prompts().show(Prompt::box(config::kRefusedMaskCaption, config::kRefusedMaskText, PromptButtons::Ok,
                                 PromptIcon::Error));
      return true;
    }
  }
  return false;
}

bool TUser::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the four edits are filtered; every other event goes to QDialog.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == LabeledEdit1 || watched == LabeledEdit3)
      return LabeledEdit1KeyPress(static_cast<QLineEdit*>(watched), key->key(), key->text());
    if (watched == LabeledEdit2 || watched == LabeledEdit4)
      return MaskKeyPress(static_cast<QLineEdit*>(watched), key->key(), key->text());
  }
  return QDialog::eventFilter(watched, event);
}

void TUser::keyPressEvent(QKeyEvent* event) {
  // Without a cancel button Escape does not close the dialog.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

/*
 * Builds the fixed-size port-switch dialog and filters what may be typed into its single field.
 * Key presses reach LabeledEdit1KeyPress through eventFilter. Editing keys and characters that
 * IsAutoSelectChar accepts pass through, and the rest are refused with an error prompt. Enter
 * moves the focus to ＯＮ only when the field has text. Button1Click checks the whole text again
 * with IsValidAutoSelectNumber before it stores AutoSelectNumber and closes with result 1. Each
 * other way out closes with 2, which Ask turns into no value.
 */
#include "comm/qt/auto_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "comm/auto_select.h"
#include "util/prompts.h"
#include "util/qt/window_frame.h"
#include "util/window_bounds.h"

TAutoForm* AutoForm = nullptr;

TAutoForm::TAutoForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("AutoForm");
  setWindowTitle(QString::fromUtf8("自動切替"));
  QFont f(QString::fromUtf8("ＭＳ Ｐゴシック"));
  f.setPixelSize(12);
  setFont(f);
  setFixedSize(kClientWidth, kClientHeight);

  LabeledEdit1Label = new QLabel(QString::fromUtf8("自動選択番号"), this);
  LabeledEdit1Label->setGeometry(16, 8, 120, 14);
  LabeledEdit1 = new QLineEdit(this);
  LabeledEdit1->setObjectName("LabeledEdit1");
  LabeledEdit1->setGeometry(16, 24, 81, 21);
  // Caps typed text at kAutoSelectMaxLength characters; QLineEdit also truncates pasted text to
  // this length.
  LabeledEdit1->setMaxLength(static_cast<int>(kAutoSelectMaxLength));
  LabeledEdit1Label->setBuddy(LabeledEdit1);
  // Routes the field's key presses through eventFilter before the field sees them, so a refused
  // character never reaches it.
  LabeledEdit1->installEventFilter(this);

  Label1 = new QLabel(QString::fromUtf8("ﾂﾘｰ設定も可です。番号－番号"), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(16, 52, 186, 16);
  QFont bold = f;
  bold.setBold(true);
  Label1->setFont(bold);
  QPalette red = Label1->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(red);

  Button1 = new QPushButton(QString::fromUtf8("ＯＮ"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(16, 80, 81, 25);
  Button2 = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(113, 80, 81, 25);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // ｷｬﾝｾﾙ closes with 2 rather than QDialog::Rejected, the same code reject() uses; Ask treats
  // only 1 as success.
  connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
}

void TAutoForm::reject() { done(2); }

void TAutoForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TAutoForm::FormShow() {
  const QSize size = frameSizeOf(this);
  const DialogPlace place = centreOnSavedBounds(size.width(), size.height());
  placeFrameAt(this, {place.left, place.top});
  // Cleared on each show, so an earlier entry never reappears when the same dialog is shown again.
  LabeledEdit1->clear();
  LabeledEdit1->setFocus();
}

void TAutoForm::RefuseCharacter() {
  LastAnswer = prompts().show(
      Prompt::box("確認", "この文字は変更できません｡\n", PromptButtons::Ok, PromptIcon::Error));
}

bool TAutoForm::LabeledEdit1KeyPress(QKeyEvent* e) {
  switch (e->key()) {
    // Keys that type no character pass, like Esc, which closes the dialog.
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!LabeledEdit1->text().isEmpty()) {
        Button1->setFocus();
        return true;  // the field ignores Enter; the dialog must not take it as ＯＮ at once
      }
      // Enter on an empty field is refused like a bad character, and the field keeps the focus.
      RefuseCharacter();
      return true;
    default: break;
  }
  const QString text = e->text();
  // Keys with no text, such as arrows, Home or modifiers, go to the field unchanged.
  if (text.isEmpty()) return false;
  // Only a single ASCII character can pass. A composed or non-ASCII one, such as a full-width
  // digit, fails the range test before IsAutoSelectChar is asked.
  if (text.size() == 1 && text[0].unicode() < 0x80 && IsAutoSelectChar(static_cast<char>(text[0].unicode())))
    return false;
  RefuseCharacter();
  return true;
}

bool TAutoForm::eventFilter(QObject* watched, QEvent* event) {
  // Only the field's key presses are inspected; the cast holds because a KeyPress event is a
  // QKeyEvent.
  if (watched == LabeledEdit1 && event->type() == QEvent::KeyPress)
    return LabeledEdit1KeyPress(static_cast<QKeyEvent*>(event));
  return QDialog::eventFilter(watched, event);
}

void TAutoForm::Button1Click() {
  const std::string text = LabeledEdit1->text().toStdString();
  // Pasted or dropped text has passed no key filter.
  if (!IsValidAutoSelectNumber(text)) {
    RefuseCharacter();
    LabeledEdit1->setFocus();
    LabeledEdit1->selectAll();
    return;
  }
  // AutoSelectNumber is written only here, so after a cancel it keeps its earlier value, although
  // Ask does not return it then.
  AutoSelectNumber = text;
  done(1);
}

std::optional<std::string> TAutoForm::Ask() {
  // exec returns the code given to done: 1 from Button1Click, and 2 from ｷｬﾝｾﾙ, Esc or the close
  // box.
  if (exec() == 1) return AutoSelectNumber;
  return std::nullopt;
}

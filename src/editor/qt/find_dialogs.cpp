/*
 * Builds the find and replace dialogs on one shared frame. The base constructor sets up a grid for
 * labels, fields and boxes, with a column of buttons beside it. Each subclass adds its own rows
 * and buttons to those two layouts. Buttons that act on the find text are registered through
 * needsFindText, and each edit of the field enables or disables them together. The base creates
 * the cancel button but leaves it unplaced, so each subclass adds it after its own buttons to keep
 * it at the bottom of the column.
 */
#include "editor/qt/find_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

SearchDialogBase::SearchDialogBase(QWidget* parent, const QString& caption) : QDialog(parent) {
  setWindowTitle(caption);
  setModal(false);
  setSizeGripEnabled(false);
  auto* outer = new QHBoxLayout(this);
  grid_ = new QGridLayout;
  outer->addLayout(grid_, 1);
  buttons_ = new QVBoxLayout;
  outer->addLayout(buttons_);

  auto* label = new QLabel(u("検索する文字列(&N):"), this);
  FindEdit = new QLineEdit(this);
  FindEdit->setObjectName("FindEdit");
  FindEdit->setMinimumWidth(200);
  label->setBuddy(FindEdit);
  grid_->addWidget(label, 0, 0);
  grid_->addWidget(FindEdit, 0, 1);

  WholeWord = new QCheckBox(u("単語単位で探す(&W)"), this);
  MatchCase = new QCheckBox(u("大文字と小文字を区別する(&C)"), this);
  WholeWord->setEnabled(false);
  MatchCase->setEnabled(false);

  FindButton = new QPushButton(u("次を検索(&F)"), this);
  FindButton->setObjectName("FindButton");
  FindButton->setDefault(true);
  CancelButton = new QPushButton(u("キャンセル"), this);
  CancelButton->setObjectName("CancelButton");
  buttons_->addWidget(FindButton);
  // This must follow the creation of FindEdit, whose text it reads; the field starts empty, so the
  // button starts disabled.
  needsFindText(FindButton);

  // Keeps every registered button in step with the field, including those a subclass registers
  // later.
  connect(FindEdit, &QLineEdit::textChanged, this, &SearchDialogBase::updateButtons);
  connect(FindButton, &QPushButton::clicked, this, &SearchDialogBase::findRequested);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void SearchDialogBase::needsFindText(QPushButton* button) {
  needText_.push_back(button);
  button->setEnabled(!FindEdit->text().isEmpty());
}

void SearchDialogBase::updateButtons() {
  for (QPushButton* b : needText_) b->setEnabled(!FindEdit->text().isEmpty());
}

void SearchDialogBase::showDialog() {
  // First shown at the lower right of the window: a hit is shown on the editor's second line.
  if (!placed_ && parentWidget()) {
    placed_ = true;
    const QRect owner = parentWidget()->window()->frameGeometry();
    // std::max keeps the dialog's corner inside the owner's frame when the dialog is the larger
    // one; with an owner right edge of 800 and a width of 300, x is 476.
    move(std::max(owner.left(), owner.right() - width() - 24), std::max(owner.top(), owner.bottom() - height() - 48));
  }
  show();
  raise();
  activateWindow();
  FindEdit->setFocus();
  FindEdit->selectAll();
}

FindDialog::FindDialog(QWidget* parent) : SearchDialogBase(parent, u("検索")) {
  setObjectName("FindDialog1");
  auto* direction = new QGroupBox(u("方向"), this);
  auto* h = new QHBoxLayout(direction);
  UpButton = new QRadioButton(u("上へ(&U)"), direction);
  DownButton = new QRadioButton(u("下へ(&D)"), direction);
  UpButton->setObjectName("UpButton");
  DownButton->setObjectName("DownButton");
  // Checked from the start, so searchDown() is true until the user picks up.
  DownButton->setChecked(true);
  h->addWidget(UpButton);
  h->addWidget(DownButton);
  auto* boxes = new QVBoxLayout;
  boxes->addWidget(WholeWord);
  boxes->addWidget(MatchCase);
  boxes->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addLayout(boxes);
  row->addStretch(1);
  row->addWidget(direction, 0, Qt::AlignTop);
  // One row spanning both grid columns, beneath the find field.
  grid_->addLayout(row, 1, 0, 1, 2);
  buttons_->addWidget(CancelButton);
  buttons_->addStretch(1);
  // Done last, so the fixed size fits every widget added above.
  setFixedSize(sizeHint());
}

ReplaceDialog::ReplaceDialog(QWidget* parent) : SearchDialogBase(parent, u("置換")) {
  setObjectName("ReplaceDialog1");
  auto* label = new QLabel(u("置換後の文字列(&P):"), this);
  ReplaceEdit = new QLineEdit(this);
  ReplaceEdit->setObjectName("ReplaceEdit");
  label->setBuddy(ReplaceEdit);
  grid_->addWidget(label, 1, 0);
  grid_->addWidget(ReplaceEdit, 1, 1);
  grid_->addWidget(WholeWord, 2, 0, 1, 2);
  grid_->addWidget(MatchCase, 3, 0, 1, 2);
  grid_->setRowStretch(4, 1);

  ReplaceButton = new QPushButton(u("置換して次に(&R)"), this);
  ReplaceButton->setObjectName("ReplaceButton");
  ReplaceAllButton = new QPushButton(u("すべて置換(&A)"), this);
  ReplaceAllButton->setObjectName("ReplaceAllButton");
  needsFindText(ReplaceButton);
  needsFindText(ReplaceAllButton);
  buttons_->addWidget(ReplaceButton);
  buttons_->addWidget(ReplaceAllButton);
  buttons_->addWidget(CancelButton);
  buttons_->addStretch(1);

  connect(ReplaceButton, &QPushButton::clicked, this, &ReplaceDialog::replaceRequested);
  connect(ReplaceAllButton, &QPushButton::clicked, this, &ReplaceDialog::replaceAllRequested);
  connect(this, &QDialog::finished, this, &ReplaceDialog::closed);
  // Creation order would put the boxes and buttons between the two fields; this puts ReplaceEdit
  // straight after FindEdit.
  setTabOrder(FindEdit, ReplaceEdit);
  setFixedSize(sizeHint());
}

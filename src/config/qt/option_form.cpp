/*
 * Builds the options dialog as a two-column table with one row per entry of config::optionRows():
 * column 0 shows the row's key text, and column 1 holds either a Y/N pick list (switch rows) or an
 * editable cell (the port rows). FormShow takes over what the main INI file holds now, when
 * IniPath is set, and then fills every row while filling_ is set, so that the fill does not count
 * as an edit. Any later pick or keystroke enables Button1, and that enabled state is the dialog's
 * only record of unapplied changes. Button1Click gathers value(r) for every row and hands the
 * values to config::applyOptionRowValues. Every close passes through done(), which runs FormClose
 * before the dialog goes.
 */
#include "config/qt/option_form.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>

#include "config/main_ini.h"
#include "config/option_rows.h"
#include "config/options.h"
#include "util/prompts.h"
#include "util/qt/window_frame.h"
#include "util/window_bounds.h"

// The destructor clears this pointer only while it still points at that dialog.
TOptionForm* OptionForm = nullptr;

namespace {

// Outer size in pixels; setFixedSize in the constructor keeps the user from resizing.
constexpr int kWidth = 502;
constexpr int kHeight = 476;
constexpr int kKeyColumnWidth = 419;
constexpr int kValueColumnWidth = 45;
// Fixed row height: the 22 rows of 19 pixels take 418 of the table's 425 pixels, so no row scrolls
// out of view.
constexpr int kRowHeight = 19;

// The explicit length lets a string that holds zero bytes convert whole instead of stopping at the
// first one.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

// Places a button on the bottom row at top 442. With autoDefault off, Enter in a cell does not
// press 変更 or 戻る.
QPushButton* button(QWidget* parent, const char* name, const char* caption, int left) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  b->setGeometry(left, 442, 96, 26);
  b->setAutoDefault(false);
  return b;
}

// The suffix that marks a switch row's key text. KeyColumnDelegate draws only keys that end with
// it in its own way, and cuts it off to get the caption.
constexpr const char* kYesNo = "(Y/N)";

// Draws a switch row's key as its caption and "(Y/N)" in one column for all rows, placed from the
// measured captions: byte counts do not give the drawn widths (a full-width mark may be drawn
// narrow, and a caption may fill all the bytes before "(Y/N)").
class KeyColumnDelegate : public QStyledItemDelegate {
 public:
  // Takes the captions of all the switch rows, so that one column position fits the widest of
  // them.
  KeyColumnDelegate(QStringList switchCaptions, QObject* parent)
      : QStyledItemDelegate(parent), captions_(std::move(switchCaptions)) {}

  // A key without the suffix is drawn by the base delegate as it is.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString key = index.data().toString();
    if (!key.endsWith(QLatin1String(kYesNo))) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // initStyleOption fills in the font, palette and state. With the text cleared, drawControl
    // paints only the background, selection and focus, and the two texts are drawn by hand below.
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    o.text.clear();
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget)
                           .adjusted(kTextMargin, 0, -kTextMargin, 0);
    const QFontMetrics& fm = o.fontMetrics;
    const int column = yesNoColumn(fm);
    // The caption is the key without its last five characters, trimmed: "Foo (Y/N)" gives "Foo".
    const QString caption = key.left(key.size() - int(qstrlen(kYesNo))).trimmed();
    painter->save();
    painter->setFont(o.font);
    // Chooses the colour group that the style would use itself: the disabled group for a disabled
    // row, and the highlighted-text role for a selected row.
    painter->setPen(o.palette.color(o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                    o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    // The caption ends one blank before the column and is cut short with an ellipsis when it is
    // wider. std::max keeps the width at zero or above when the column is narrower than a blank.
    const QRect captionRect(text.left(), text.top(), std::max(0, column - gap), text.height());
    painter->drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                      fm.elidedText(caption, Qt::ElideRight, captionRect.width()));
    // "(Y/N)" starts at the same offset in every switch row. For example, with a widest caption of
    // 200 pixels and a 4-pixel blank it starts at 204 pixels, and each caption gets at most 200.
    painter->drawText(QRect(text.left() + column, text.top(), text.width() - column, text.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kYesNo));
    painter->restore();
  }

 private:
  static constexpr int kTextMargin = 1;

  // The widest caption and one blank.
  int yesNoColumn(const QFontMetrics& fm) const {
    // The widest caption is measured with the same font metrics that paint uses, so the column
    // fits the font that is drawn.
    int widest = 0;
    for (const QString& c : captions_) widest = std::max(widest, fm.horizontalAdvance(c));
    return widest + fm.horizontalAdvance(QLatin1Char(' '));
  }

  QStringList captions_;
};

// A port row's cell hands every keystroke to the list at once, so the change is seen while the cell
// is still being edited: by 変更 and by the close question.
class PortCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The editor is created by the base delegate. For a line edit, each edit by the user commits the
  // text to the item at once. That raises itemChanged, which enables Button1 and lets FormClose
  // see the change before the cell is left. The const_cast is needed because createEditor is const
  // while commitData is a signal.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      auto* self = const_cast<PortCellDelegate*>(this);
      connect(line, &QLineEdit::textEdited, self, [self, line] { emit self->commitData(line); });
    }
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The cell's own text coming back from the list: leave the caret where it is.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      if (line->text() == index.data(Qt::EditRole).toString()) return;
    // Any other text is set in full by the base delegate, which would move the caret.
    QStyledItemDelegate::setEditorData(editor, index);
  }
};

}  // namespace

// A fixed-size dialog with a title bar, a system menu and a close button.
TOptionForm::TOptionForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("OptionForm");
  setWindowTitle(QString::fromUtf8(config::kOptionCaption));
  QFont f;
  f.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), "MS PGothic", "Noto Sans CJK JP"});
  f.setPixelSize(12);
  setFont(f);
  setFixedSize(kWidth, kHeight);

  const auto& rows = config::optionRows();
  // Row r of the table is entry r of optionRows(): the loop below reads rows[r] for every r below
  // kOptionRowCount.
  ValueListEditor1 = new QTableWidget(config::kOptionRowCount, 2, this);
  ValueListEditor1->setObjectName("ValueListEditor1");
  ValueListEditor1->setGeometry(10, 10, 480, 425);
  QFont fixed;
  fixed.setFamilies({QString::fromUtf8("ＭＳ ゴシック"), "MS Gothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"});
  fixed.setStyleHint(QFont::Monospace);
  fixed.setFixedPitch(true);
  fixed.setPixelSize(13);
  ValueListEditor1->setFont(fixed);
  // The titles "設定項目" and "設定" are kept but not shown, so row 0 is the first grid row.
  ValueListEditor1->setHorizontalHeaderLabels({QString::fromUtf8("設定項目"), QString::fromUtf8("設定")});
  ValueListEditor1->horizontalHeader()->hide();
  ValueListEditor1->verticalHeader()->hide();
  ValueListEditor1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ValueListEditor1->setColumnWidth(0, kKeyColumnWidth);
  ValueListEditor1->setColumnWidth(1, kValueColumnWidth);
  // All 22 rows in view at once, the pick lists included.
  ValueListEditor1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ValueListEditor1->verticalHeader()->setMinimumSectionSize(kRowHeight);
  ValueListEditor1->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // Single selection. AllEditTriggers lets a click or a typed key on a port cell start editing at
  // once.
  ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
  ValueListEditor1->setEditTriggers(QAbstractItemView::AllEditTriggers);

  // Only switch rows give captions, so the position of "(Y/N)" depends on them alone.
  QStringList switchCaptions;
  for (const config::OptionRow& row : rows)
    if (row.isSwitch) switchCaptions << qs(row.caption);
  // Both delegates have the table as parent, so the table owns them.
  ValueListEditor1->setItemDelegateForColumn(0, new KeyColumnDelegate(switchCaptions, ValueListEditor1));
  ValueListEditor1->setItemDelegateForColumn(1, new PortCellDelegate(ValueListEditor1));

  // A non-null pickLists_[r] is the test for a switch row, used by value(), pickList(), FormShow
  // and the key filter. Other rows keep nullptr and an empty string.
  pickLists_.assign(rows.size(), nullptr);
  switchValues_.assign(rows.size(), std::string());
  for (int r = 0; r < config::kOptionRowCount; ++r) {
    const config::OptionRow& row = rows[static_cast<size_t>(r)];
    auto* key = new QTableWidgetItem(qs(config::optionRowKey(row)));
    // Keys can be neither selected nor edited, so clicks and keys act on the value column.
    key->setFlags(Qt::ItemIsEnabled);
    ValueListEditor1->setItem(r, 0, key);
    auto* value = new QTableWidgetItem;
    if (row.isSwitch) {
      // Read-only typing: the value comes from the pick list only.
      value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      // The combo box has no parent here; setCellWidget gives it to the table.
      auto* pick = new QComboBox;
      pick->setObjectName(QString("PickList%1").arg(r));
      pick->setEditable(false);
      pick->addItems({"Y", "N"});
      // The filter swallows characters typed into the pick list (see eventFilter).
      pick->installEventFilter(this);
      // activated is raised only by the user's choice, not by setCurrentIndex, so the fill in
      // FormShow never reaches choose.
      connect(pick, &QComboBox::activated, this, [this, r, pick](int i) { choose(r, pick->itemText(i)); });
      pickLists_[static_cast<size_t>(r)] = pick;
      ValueListEditor1->setItem(r, 1, value);
      ValueListEditor1->setCellWidget(r, 1, pick);
    } else {
      value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
      ValueListEditor1->setItem(r, 1, value);
    }
  }
  // The filter on the table itself blocks typing while a switch row is current.
  ValueListEditor1->installEventFilter(this);
  // setText in FormShow also raises itemChanged, so the fill is kept from enabling Button1.
  connect(ValueListEditor1, &QTableWidget::itemChanged, this, [this] {
    if (!filling_) ValueListEditor1StringsChanging();
  });
  connect(ValueListEditor1, &QTableWidget::cellClicked, this, [this] { ValueListEditor1Click(); });

  Button1 = button(this, "Button1", "変更", 150);
  Button2 = button(this, "Button2", "戻る", 258);
  connect(Button1, &QPushButton::clicked, this, &TOptionForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TOptionForm::Button2Click);
}

TOptionForm::~TOptionForm() {
  if (OptionForm == this) OptionForm = nullptr;
}

// Returns nullptr both for a row out of range and for a row without a pick list.
QComboBox* TOptionForm::pickList(int row) const {
  return row >= 0 && row < config::kOptionRowCount ? pickLists_[static_cast<size_t>(row)] : nullptr;
}

// A row out of range gives "". A switch row gives its stored value, even one that the pick list
// cannot show, so 変更 writes such a value back unchanged.
std::string TOptionForm::value(int row) const {
  if (row < 0 || row >= config::kOptionRowCount) return {};
  if (pickLists_[static_cast<size_t>(row)]) return switchValues_[static_cast<size_t>(row)];
  const QTableWidgetItem* item = ValueListEditor1->item(row, 1);
  return item ? ss(item->text()) : std::string();
}

// Picking the value that is already held changes nothing and does not enable Button1.
void TOptionForm::choose(int row, const QString& text) {
  std::string& v = switchValues_[static_cast<size_t>(row)];
  if (v == ss(text)) return;
  v = ss(text);
  if (!filling_) ValueListEditor1StringsChanging();
}

void TOptionForm::showEvent(QShowEvent* event) {
  // A restore from the task bar shows the window again (a spontaneous show): what is typed stays.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

// The dialog is centred on the saved bounds before the values are read.
void TOptionForm::FormShow() {
  const DialogPlace place = centreOnSavedBounds(width(), height());
  placeFrameAt(this, {place.left, place.top});
  if (!IniPath.empty()) {
    // What another instance stored since this one read the file is shown, and taken over.
    std::vector<std::string TOptionValues::*> members;
    for (const config::OptionRow& row : config::optionRows()) members.push_back(row.member);
    config::followMainIni(IniPath, members, OptionValues, config::MainIniStored.Options);
  }
  // While filling_ is set, neither itemChanged nor choose enables Button1.
  filling_ = true;
  const std::vector<std::string> values = config::optionRowValues(OptionValues);
  for (int r = 0; r < config::kOptionRowCount; ++r) {
    const std::string& v = values[static_cast<size_t>(r)];
    if (QComboBox* pick = pickLists_[static_cast<size_t>(r)]) {
      switchValues_[static_cast<size_t>(r)] = v;
      // findText gives -1 for a value that is neither Y nor N, which leaves the pick list blank;
      // switchValues_ still keeps the value.
      pick->setCurrentIndex(pick->findText(qs(v)));  // a value that is neither shows nothing
    } else {
      ValueListEditor1->item(r, 1)->setText(qs(v));
    }
  }
  filling_ = false;
  // The first value cell becomes current, and its pick list takes the focus when row 0 is a switch
  // row.
  ValueListEditor1->setCurrentCell(0, 1);
  if (QComboBox* first = pickLists_[0]) first->setFocus();
  // The rows now match OptionValues, so there is nothing to apply yet.
  Button1->setEnabled(false);
}

void TOptionForm::ValueListEditor1StringsChanging() { Button1->setEnabled(true); }

void TOptionForm::ValueListEditor1Click() {}

// Values are gathered in row order from 0 to kOptionRowCount - 1, the order that
// applyOptionRowValues receives them in.
void TOptionForm::Button1Click() {
  std::vector<std::string> values;
  for (int r = 0; r < config::kOptionRowCount; ++r) values.push_back(value(r));
  config::applyOptionRowValues(OptionValues, values);
  Button1->setEnabled(false);
}

// close() reaches QDialog's reject and so done(), where FormClose runs.
void TOptionForm::Button2Click() { close(); }

void TOptionForm::FormClose() {
  // Only unapplied changes lead to the question. Any answer other than IDYES applies them first,
  // and the position is written in every case.
  if (Button1->isEnabled()) {
    LastAnswer = prompts().show(Prompt::box(config::kOptionCaption, config::kOptionCloseQuestion,
                                            PromptButtons::YesNo, PromptIcon::Information));
    if (LastAnswer != IDYES) Button1Click();
  }
  config::writeDialogPosition("OptionPos", x(), y());
}

// Every way of ending the dialog (close, reject, accept) comes through here, so FormClose runs
// before the base closes the dialog.
void TOptionForm::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TOptionForm::keyPressEvent(QKeyEvent* event) {
  // Without a cancel button Escape does not close the dialog.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TOptionForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    const QString text = k->text();
    // A typed key is a printable character other than a blank, with no Ctrl, Alt or Meta. So a
    // space can still open a pick list, arrows can still move, and shortcuts still work.
    const bool typed = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace() &&
                       !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed) {
      // A switch row takes no typing, neither in its pick list nor in its cell.
      if (qobject_cast<QComboBox*>(watched)) return true;
      // On the table, typing is blocked only while the current row is a switch row; on a port row
      // it starts editing.
      if (watched == ValueListEditor1) {
        const int row = ValueListEditor1->currentRow();
        if (pickList(row)) return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

#include "editor/qt/program_index_combo.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QListView>
#include <QProxyStyle>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// A plain drop-down below the box. The style's alternative, a popup laid over the box, measures
// the text of every item each time it opens, which takes a noticeable while with 50,000 items.
class DropDownStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

int ProgramIndexModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant ProgramIndexModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(items_.size()))
    return {};
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  // Texts are made when a row is shown, not when the list is filled.
  return QString::fromStdString(items_[static_cast<std::size_t>(index.row())].text());
}

void ProgramIndexModel::setItems(const std::vector<ProgramItem>& items, std::size_t kept) {
  kept = std::min({kept, items_.size(), items.size()});
  if (kept == 0) {
    beginResetModel();
    items_ = items;
    endResetModel();
    return;
  }
  if (items_.size() > kept) {
    beginRemoveRows(QModelIndex(), static_cast<int>(kept), static_cast<int>(items_.size()) - 1);
    items_.resize(kept);
    endRemoveRows();
  }
  if (items.size() > kept) {
    beginInsertRows(QModelIndex(), static_cast<int>(kept), static_cast<int>(items.size()) - 1);
    items_.insert(items_.end(), items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
    endInsertRows();
  }
}

ProgramIndexCombo::ProgramIndexCombo(QComboBox* combo)
    : QObject(combo), combo_(combo), model_(new ProgramIndexModel(this)) {
  combo_->setEditable(false);
  auto* style = new DropDownStyle;
  style->setParent(combo_);
  combo_->setStyle(style);
  auto* view = new QListView(combo_);
  // Equal rows let the view place 50,000 items without measuring each.
  view->setUniformItemSizes(true);
  combo_->setView(view);
  combo_->setModel(model_);
  // The box keeps its own width instead of measuring every item.
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo_->setFont(indexFont());
  view->setFont(indexFont());
}

void ProgramIndexCombo::setItems(const std::vector<ProgramItem>& items, std::size_t kept) {
  QSignalBlocker block(combo_);
  model_->setItems(items, kept);
}

int ProgramIndexCombo::count() const { return combo_->count(); }

void ProgramIndexCombo::selectItem(int i) {
  if (i < -1 || i >= combo_->count()) i = -1;
  QSignalBlocker block(combo_);
  combo_->setCurrentIndex(i);
}

int ProgramIndexCombo::currentItem() const { return combo_->currentIndex(); }

std::optional<ProgramItem> ProgramIndexCombo::currentProgramItem() const {
  const int i = combo_->currentIndex();
  if (i < 0 || i >= static_cast<int>(model_->items().size())) return std::nullopt;
  return model_->items()[static_cast<std::size_t>(i)];
}

QFont ProgramIndexCombo::indexFont() {
  QFont font;
  const QString preferred = QStringLiteral("Noto Sans Mono CJK JP");
  if (QFontDatabase::hasFamily(preferred)) {
    font = QFont(preferred);
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  }
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(15);
  return font;
}

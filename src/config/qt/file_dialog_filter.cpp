/*
 * Applies a program file-filter text to a non-native Qt file dialog. It turns the text into Qt
 * name filters and selects an entry by its 1-based number. It also installs a proxy that shows
 * only extensionless files while an entry without patterns is selected. The proxy is created once
 * per dialog, reused on later calls and refreshed whenever the type combo changes. For save
 * dialogs, followTypeChange keeps the default suffix in step with the chosen entry.
 */
#include "config/qt/file_dialog_filter.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <set>

#include "config/file_types.h"
#include "config/options.h"

namespace config {

namespace {

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The combo is found by object name; every caller has a fallback for when it is absent.
QComboBox* typeCombo(const QFileDialog& dialog) { return dialog.findChild<QComboBox*>("fileTypeCombo"); }

// Hides the files that have an extension while an entry without a mask is selected.
class NoExtensionProxy : public QSortFilterProxyModel {
 public:
  NoExtensionProxy(QFileDialog* dialog, std::set<int> noExtensionEntries)
      : QSortFilterProxyModel(dialog), dialog_(dialog), entries_(std::move(noExtensionEntries)) {}

  void setEntries(std::set<int> noExtensionEntries) { entries_ = std::move(noExtensionEntries); }

  void refresh() {
    // Entries hold 1-based numbers, the same numbering that selectedFilterIndex returns.
    active_ = entries_.count(selectedFilterIndex(*dialog_)) != 0;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (!active_) return true;
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!files) return true;
    QModelIndex index = files->index(row, 0, parent);
    // Folders always pass, so the user can still move between directories while the filter hides
    // files.
    if (files->isDir(index)) return true;
    return hasNoExtension(files->fileName(index).toStdString());
  }

 private:
  QFileDialog* dialog_;
  std::set<int> entries_;
  bool active_ = false;
};

}  // namespace

QStringList qtNameFilters(const std::string& fileFilter) {
  QStringList filters;
  for (const FilterEntry& e : parseFileFilter(fileFilter)) {
    QStringList patterns;
    // "*.*" means every file, also one without an extension; Qt's wildcard would need the dot.
    for (const std::string& p : e.patterns) patterns << (p == "*.*" ? QString("*") : fromUtf8(p));
    // An entry with no patterns lists every file in Qt, and the proxy then hides those with an
    // extension.
    if (patterns.isEmpty()) patterns << "*";
    filters << fromUtf8(e.name) + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

void applyFileFilter(QFileDialog& dialog, const std::string& fileFilter, int filterIndex) {
  // Proxy models and the type combo lookup work only in Qt's widget dialog; the hidden details
  // keep the combo showing entry names alone.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  const QStringList filters = qtNameFilters(fileFilter);
  std::set<int> noExtension;
  const std::vector<FilterEntry> entries = parseFileFilter(fileFilter);
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].patterns.empty()) noExtension.insert(static_cast<int>(i) + 1);

  // On a second call the existing proxy is reused, so neither proxies nor combo connections pile
  // up.
  auto* proxy = dialog.findChild<NoExtensionProxy*>();
  if (!proxy) {
    proxy = new NoExtensionProxy(&dialog, noExtension);
    dialog.setProxyModel(proxy);
    if (QComboBox* combo = typeCombo(dialog))
      QObject::connect(combo, &QComboBox::currentIndexChanged, proxy, [proxy](int) { proxy->refresh(); });
  } else {
    proxy->setEntries(noExtension);
  }
  dialog.setNameFilters(filters);
  // An out-of-range number falls back to the first entry, e.g. 9 with seven entries gives 1.
  if (filterIndex < 1 || filterIndex > filters.size()) filterIndex = 1;
  if (!filters.isEmpty()) {
    // Select by position: two entries may carry the same text.
    if (QComboBox* combo = typeCombo(dialog)) {
      dialog.selectNameFilter(filters.at(filterIndex - 1));
      // selectNameFilter picks the first entry with matching text, so for a duplicate the combo is
      // set by position, and activated is emitted so that whatever reacts to a user's choice
      // reacts here too.
      if (combo->currentIndex() != filterIndex - 1) {
        combo->setCurrentIndex(filterIndex - 1);
        emit combo->activated(filterIndex - 1);
      }
    } else {
      dialog.selectNameFilter(filters.at(filterIndex - 1));
    }
  }
  // This runs even when the index did not change and no currentIndexChanged signal fired.
  proxy->refresh();
}

int selectedFilterIndex(const QFileDialog& dialog) {
  if (QComboBox* combo = typeCombo(dialog)) return combo->currentIndex() + 1;
  // A filter that is not in the list gives -1 from indexOf and so returns 0.
  return static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
}

void setDefaultExt(QFileDialog& dialog, const std::optional<std::string>& defaultExt) {
  if (defaultExt) dialog.setDefaultSuffix(fromUtf8(plainSuffix(*defaultExt)));
}

void followTypeChange(QFileDialog& saveDialog) {
  // The connection's context is the dialog itself, so it ends with the dialog; the suffix rule
  // reads OptionValues at each change.
  QObject::connect(&saveDialog, &QFileDialog::filterSelected, &saveDialog, [&saveDialog](const QString&) {
    setDefaultExt(saveDialog, defaultExtOnTypeChange(selectedFilterIndex(saveDialog), OptionValues));
  });
}

}  // namespace config

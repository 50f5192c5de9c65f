#pragma once
// The program-number list: a drop-down over a model of the index items, so that tens of thousands
// of programs fill and open at once.
#include <QAbstractListModel>
#include <QFont>
#include <QObject>

#include <optional>
#include <vector>

#include "editor/program_index.h"

class QComboBox;

class ProgramIndexModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Display and edit roles: the item text "00012-O1000(MAIN)".
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Rows [0, kept) stay as they are (the caller vouches that they equal items[0, kept)); the rest
  // become items[kept, end). kept 0 replaces everything.
  void setItems(const std::vector<ProgramItem>& items, std::size_t kept = 0);
  const std::vector<ProgramItem>& items() const { return items_; }

 private:
  std::vector<ProgramItem> items_;
};

// Dresses an existing combo box as the program-number list (model, uniform list view, font, no
// typing) and fills, selects and reads it. The user's choice arrives through the combo's own
// activated() signal; selecting from code emits no signal at all.
class ProgramIndexCombo : public QObject {
  Q_OBJECT
 public:
  explicit ProgramIndexCombo(QComboBox* combo);

  QComboBox* combo() const { return combo_; }
  ProgramIndexModel* model() const { return model_; }

  // Refills from the index; with kept > 0 only the rows from kept on change (ScanOutcome::keptItems).
  void setItems(const std::vector<ProgramItem>& items, std::size_t kept = 0);
  int count() const;

  // Selects row i (-1: none) without emitting anything.
  void selectItem(int i);
  // The chosen row, -1 when none, and its item.
  int currentItem() const;
  std::optional<ProgramItem> currentProgramItem() const;

  // A fixed-pitch font that shows Japanese: Noto Sans Mono CJK JP when installed, else the
  // system's fixed font; 15 pixels.
  static QFont indexFont();

 private:
  QComboBox* combo_;
  ProgramIndexModel* model_;
};

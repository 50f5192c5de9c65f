#pragma once
// The hits of the file search as the dialog's list shows them. Hits come in batches, each one row
// insert, and are kept as found (UTF-8); a row's text is made only when the view draws it, so
// hundreds of thousands of hits cost neither memory for texts nor time per hit in the view.
#include <QAbstractListModel>

#include <deque>
#include <string>
#include <vector>

#include "editor/file_search.h"

class SearchHitModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Qt::DisplayRole: path + "(" + line + "): " + text; Qt::UserRole: the path's bytes.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Appends the hits of batch as one insert; batch is left empty.
  void append(std::vector<filesearch::Hit>& batch);
  void clear();
  const filesearch::Hit& hit(int row) const { return hits_[static_cast<std::size_t>(row)]; }

 private:
  // Not a vector: growing one would move every hit kept so far, which stalls the window.
  std::deque<filesearch::Hit> hits_;
};

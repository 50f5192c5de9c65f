/*
 * Keeps the search hits in a deque and makes a row's text only when the view asks for it; append()
 * announces each batch to the view as one row insert and empties the batch, and clear() resets the
 * model and gives back the deque's memory.
 */
#include "editor/qt/search_hit_model.h"

#include <QFile>


int SearchHitModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(hits_.size());
}

QVariant SearchHitModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const filesearch::Hit& h = hit(index.row());
  if (role == Qt::DisplayRole)
    return QFile::decodeName(QByteArray::fromStdString(h.path)) + "(" + QString::number(h.line) + "): " +
           QString::fromUtf8(h.text.data(), static_cast<qsizetype>(h.text.size()));
  // The hit keeps its path itself: the list text cannot be split back at "(".
  if (role == Qt::UserRole) return QByteArray::fromStdString(h.path);
  return {};
}

void SearchHitModel::append(std::vector<filesearch::Hit>& batch) {
  if (batch.empty()) return;
  const int first = rowCount();
  // The new rows run from first to first+n-1: with 5 rows kept and a batch of 3, rows 5 to 7 are
  // announced. The empty check above keeps the last row from falling below the first.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
  for (filesearch::Hit& h : batch) hits_.push_back(std::move(h));
  endInsertRows();
  batch.clear();
}

void SearchHitModel::clear() {
  beginResetModel();
  std::deque<filesearch::Hit>().swap(hits_);
  endResetModel();
}

#include "viewer/qt/element_list_model.h"

#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "viewer/qt/item_roles.h"
#include "viewer/tree_list_rules.h"

#include <QColor>

namespace ostrel::viewer {
namespace {

const char* const kHeaders[ElementListModel::kColumnCount] = {
    "Параметр/Группа параметров", "Значение", "Название в XML-файле", "Тип, ограничения"};

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ElementListModel::ElementListModel(clsXMLViewer& engine, QObject* parent)
    : QAbstractTableModel(parent), m_engine(engine), m_pictures(itemPicture) {}

ElementListModel::~ElementListModel() = default;

void ElementListModel::setNode(clsTreeNode* node, int32_t n) {
  beginResetModel();
  m_tag = QString::number(n);
  m_rows.clear();
  auto add = [this](clsTreeNode& item) {
    Row row;
    row.node = &item;
    row.index = item.lIndex;
    row.group = item.Children.count() > 0;
    row.deleted = m_engine.ParameterIsDeleted(item);
    row.hasErrors = itemContainsErrors(item);
    row.caption = text(nodeCaption(item));
    if (!row.group) row.value = text(nodeTextValue(item));
    row.name = text(item.sItem);
    m_rows.push_back(std::move(row));
  };
  if (node) {
    if (node->Children.count() == 0) {
      add(*node);
    } else {
      m_rows.reserve(node->Children.count());
      for (auto& entry : node->Children)
        if (clsTreeNode* child = entry.value.get()) add(*child);
    }
  }
  endResetModel();
}

void ElementListModel::clear() {
  beginResetModel();
  m_rows.clear();
  m_tag.clear();
  endResetModel();
}

clsTreeNode* ElementListModel::nodeAt(int row) const {
  return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].node : nullptr;
}

int32_t ElementListModel::indexAt(int row) const {
  return row >= 0 && row < rowCount() ? m_rows[static_cast<std::size_t>(row)].index : -1;
}

int ElementListModel::rowOfIndex(int32_t lIndex) const {
  for (std::size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].index == lIndex) return static_cast<int>(i);
  return -1;
}

QString ElementListModel::imageKey(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  const Row& r = m_rows[static_cast<std::size_t>(row)];
  return text(viewer::imageKey(r.group ? ImageBase::ClosedFolder : ImageBase::Edit, r.deleted,
                               r.hasErrors));
}

void ElementListModel::setRowDeleted(int row, bool deleted) {
  if (row < 0 || row >= rowCount()) return;
  m_rows[static_cast<std::size_t>(row)].deleted = deleted;
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1),
                   {Qt::DecorationRole, Qt::ForegroundRole, ImageKeyRole, DeletedRole});
}

void ElementListModel::setRowValue(int row, const QString& value) {
  if (row < 0 || row >= rowCount()) return;
  m_rows[static_cast<std::size_t>(row)].value = value;
  emit dataChanged(index(row, 1), index(row, 1), {Qt::DisplayRole, Qt::ToolTipRole});
}

void ElementListModel::setPictureSource(PictureSource source) {
  m_pictures = std::move(source);
  if (!m_rows.empty())
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
}

int ElementListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ElementListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString ElementListModel::cellText(const Row& row, int column) const {
  switch (column) {
    case 0:
      return row.caption;
    case 1:
      return row.value;
    case 2:
      return row.name;
    case 3:
      if (!row.restrictions) row.restrictions = text(m_engine.GetRestrictionsInfoString(*row.node));
      return *row.restrictions;
    default:
      return {};
  }
}

QVariant ElementListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.model() != this || index.row() >= rowCount() ||
      index.column() >= columnCount())
    return {};
  const Row& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return cellText(row, index.column());
    case Qt::DecorationRole:
      if (index.column() == 0 && m_pictures) return m_pictures(imageKey(index.row()));
      return {};
    case Qt::ForegroundRole:
      if (row.deleted) return QColor(128, 128, 255);
      return {};
    case TagRole:
      return QString::number(row.index);
    case ImageKeyRole:
      return imageKey(index.row());
    case DeletedRole:
      return row.deleted;
    default:
      return {};
  }
}

QVariant ElementListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return QString::fromUtf8(kHeaders[section]);
  return {};
}

Qt::ItemFlags ElementListModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || index.row() >= rowCount() ||
      index.column() >= columnCount())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace ostrel::viewer

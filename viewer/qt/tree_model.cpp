#include "viewer/qt/tree_model.h"

#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "viewer/qt/item_roles.h"

namespace ostrel::viewer {

XMLTreeModel::XMLTreeModel(clsXMLViewer& engine, QObject* parent)
    : QAbstractItemModel(parent), m_engine(engine), m_flags(1, 0), m_pictures(itemPicture) {}

XMLTreeModel::~XMLTreeModel() = default;

void XMLTreeModel::reset() {
  beginResetModel();
  m_flags = std::vector<uint8_t>(1, 0);
  m_numbering.build(m_engine.ctnXMLTree.get(), [this](const clsTreeNode& node) {
    m_flags.push_back(itemContainsErrors(node) ? HasErrors : 0);
  });
  m_flags.shrink_to_fit();
  endResetModel();
}

void XMLTreeModel::clear() {
  beginResetModel();
  m_numbering.clear();
  m_flags = std::vector<uint8_t>(1, 0);
  endResetModel();
}

clsTreeNode* XMLTreeModel::nodeAt(const QModelIndex& index) const {
  return m_numbering.node(numberOf(index));
}

QModelIndex XMLTreeModel::indexOfNode(const clsTreeNode& node) const {
  return TreeNodeByIndex(m_numbering.numberOf(node));
}

QModelIndex XMLTreeModel::TreeNodeByIndex(int32_t n) const {
  if (!m_numbering.contains(n)) return {};
  return createIndex(m_numbering.row(n), 0, static_cast<quintptr>(n));
}

int32_t XMLTreeModel::numberOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return 0;
  return static_cast<int32_t>(index.internalId());
}

bool XMLTreeModel::hasFlag(int32_t n, Flag flag) const {
  return m_numbering.contains(n) && (m_flags[n] & flag) != 0;
}

QString XMLTreeModel::imageKey(int32_t n) const {
  if (!m_numbering.contains(n)) return {};
  const bool group = m_numbering.childCount(n) > 0;
  return QString::fromStdString(viewer::imageKey(group ? ImageBase::ClosedFolder : ImageBase::Edit,
                                                 hasFlag(n, Deleted), hasFlag(n, HasErrors)));
}

QString XMLTreeModel::expandedImageKey(int32_t n) const {
  if (m_numbering.childCount(n) == 0 || !m_numbering.contains(n)) return {};
  return QString::fromStdString(
      viewer::imageKey(ImageBase::OpenedFolder, hasFlag(n, Deleted), hasFlag(n, HasErrors)));
}

void XMLTreeModel::setDeleted(int32_t n, bool deleted) {
  if (!m_numbering.contains(n) || hasFlag(n, Deleted) == deleted) return;
  m_flags[n] ^= Deleted;
  emitNodeChanged(n);
}

bool XMLTreeModel::hasErrorMark(int32_t n) const {
  return hasFlag(n, HasErrors) && !hasFlag(n, Deleted);
}

QIcon XMLTreeModel::picture(const QString& key) const {
  return m_pictures && !key.isEmpty() ? m_pictures(key) : QIcon();
}

void XMLTreeModel::setPictureSource(PictureSource source) {
  m_pictures = std::move(source);
  if (m_numbering.count() > 0) {
    // Every picture may change; a reset is cheaper than one signal per node.
    beginResetModel();
    endResetModel();
  }
}

void XMLTreeModel::emitNodeChanged(int32_t n) {
  const QModelIndex at = TreeNodeByIndex(n);
  emit dataChanged(at, at, {Qt::DecorationRole, ImageKeyRole, ExpandedImageKeyRole, DeletedRole});
}

QModelIndex XMLTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (parent.isValid() && (parent.model() != this || parent.column() != 0)) return {};
  const int32_t n = m_numbering.child(numberOf(parent), row);
  return n > 0 ? createIndex(row, 0, static_cast<quintptr>(n)) : QModelIndex();
}

QModelIndex XMLTreeModel::parent(const QModelIndex& child) const {
  return TreeNodeByIndex(m_numbering.parent(numberOf(child)));
}

int XMLTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() && parent.column() != 0) return 0;
  return m_numbering.childCount(numberOf(parent));
}

int XMLTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant XMLTreeModel::data(const QModelIndex& index, int role) const {
  const int32_t n = numberOf(index);
  clsTreeNode* node = m_numbering.node(n);
  if (!node) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return QString::fromStdString(nodeCaption(*node));
    case Qt::DecorationRole:
      return picture(imageKey(n));
    case KeyRole:
      return QString::fromStdString(treeNodeKey(n));
    case TagRole:
      return QString::number(node->lIndex);
    case ImageKeyRole:
      return imageKey(n);
    case ExpandedImageKeyRole:
      return expandedImageKey(n);
    case NodeNumberRole:
      return n;
    case DeletedRole:
      return hasFlag(n, Deleted);
    default:
      return {};
  }
}

Qt::ItemFlags XMLTreeModel::flags(const QModelIndex& index) const {
  if (!nodeAt(index)) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (rowCount(index) == 0) result |= Qt::ItemNeverHasChildren;
  return result;
}

QHash<int, QByteArray> XMLTreeModel::roleNames() const {
  QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
  names.insert(KeyRole, "key");
  names.insert(TagRole, "tag");
  names.insert(ImageKeyRole, "image");
  names.insert(ExpandedImageKeyRole, "expandedImage");
  names.insert(NodeNumberRole, "number");
  names.insert(DeletedRole, "deleted");
  return names;
}

}  // namespace ostrel::viewer

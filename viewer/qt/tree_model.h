#pragma once
// The tree of the shown documents, tvXML's model over the engine's document tree: one tree node
// per element below the tree's root, numbered in pre-order (key "Index_" + n, tag the element's
// lIndex). No item object per element: an index carries its number n. The pictures are taken
// when the tree is built and change only through setDeleted; the decoration is the picture of a
// collapsed node, and the view's delegate (TreeItemDelegate) shows the expanded picture of an
// expanded one.

#include "viewer/qt/item_pictures.h"
#include "viewer/tree_list_rules.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <vector>

namespace ostrel {
class clsTreeNode;
class clsXMLViewer;
}  // namespace ostrel

namespace ostrel::viewer {

class XMLTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  explicit XMLTreeModel(clsXMLViewer& engine, QObject* parent = nullptr);
  ~XMLTreeModel() override;

  // Rebuilds the tree from the engine's document tree (empty when it has none).
  void reset();
  // Removes every tree node; the numbering starts again at 1.
  void clear();

  // The number of tree nodes (the last n).
  int32_t nodeCount() const { return m_numbering.count(); }
  // The element of an index, or of number n; nullptr for none.
  clsTreeNode* nodeAt(const QModelIndex& index) const;
  clsTreeNode* nodeOfNumber(int32_t n) const { return m_numbering.node(n); }
  // The tree node of an element that the tree shows; invalid otherwise.
  QModelIndex indexOfNode(const clsTreeNode& node) const;
  // The tree node "Index_" + n (column 0); invalid out of range.
  QModelIndex TreeNodeByIndex(int32_t n) const;
  // n of an index; 0 for an invalid one.
  int32_t numberOf(const QModelIndex& index) const;
  const TreeNumbering& numbering() const { return m_numbering; }

  // The picture keys of tree node n (expanded: "" for an element without children).
  QString imageKey(int32_t n) const;
  QString expandedImageKey(int32_t n) const;
  // The picture matches "*_ERR": the element had an error when the tree was built and is not
  // marked for deletion.
  bool hasErrorMark(int32_t n) const;
  // Redraws node n's pictures with this deletion state (the error mark as it was taken).
  void setDeleted(int32_t n, bool deleted);

  void setPictureSource(PictureSource source);
  // The picture of a key from the model's source.
  QIcon picture(const QString& key) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QHash<int, QByteArray> roleNames() const override;

private:
  enum Flag : uint8_t { HasErrors = 1, Deleted = 2 };
  bool hasFlag(int32_t n, Flag flag) const;
  void emitNodeChanged(int32_t n);

  clsXMLViewer& m_engine;
  TreeNumbering m_numbering;
  std::vector<uint8_t> m_flags;  // m_flags[n]
  PictureSource m_pictures;
};

}  // namespace ostrel::viewer

#pragma once
// The element list, lvXML's model: the contents of one tree node in four columns
// ("Параметр/Группа параметров", "Значение", "Название в XML-файле", "Тип, ограничения") -
// the node's children, one row each, or the node itself when it has none. The list's tag is
// the number of the tree node it shows ("" when cleared); each row's tag is its element's
// lIndex. Rows of elements marked for deletion are drawn in RGB(128, 128, 255).

#include "viewer/qt/item_pictures.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ostrel {
class clsTreeNode;
class clsXMLViewer;
}  // namespace ostrel

namespace ostrel::viewer {

class ElementListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  static constexpr int kColumnCount = 4;

  explicit ElementListModel(clsXMLViewer& engine, QObject* parent = nullptr);
  ~ElementListModel() override;

  // Shows the contents of node (nullptr: no rows) as the list of tree node n; the tag becomes n.
  void setNode(clsTreeNode* node, int32_t n);
  // No rows, tag "".
  void clear();
  // The number of the tree node shown, as text; "" when cleared.
  const QString& tag() const { return m_tag; }

  // The element of a 0-based row; nullptr out of range.
  clsTreeNode* nodeAt(int row) const;
  // The tag of a row: its element's lIndex as the row was filled; -1 out of range.
  int32_t indexAt(int row) const;
  // The first row whose element has this lIndex; -1 when none.
  int rowOfIndex(int32_t lIndex) const;
  QString imageKey(int row) const;

  // Redraws a row's picture and colour with this deletion state, and its value.
  void setRowDeleted(int row, bool deleted);
  void setRowValue(int row, const QString& value);

  void setPictureSource(PictureSource source);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  struct Row {
    clsTreeNode* node = nullptr;
    int32_t index = -1;  // the lIndex of its element
    bool deleted = false;
    bool hasErrors = false;
    bool group = false;
    QString caption;
    QString value;
    QString name;
    mutable std::optional<QString> restrictions;  // asked of the engine when first shown
  };
  QString cellText(const Row& row, int column) const;

  clsXMLViewer& m_engine;
  std::vector<Row> m_rows;
  QString m_tag;
  PictureSource m_pictures;
};

}  // namespace ostrel::viewer

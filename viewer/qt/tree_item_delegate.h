#pragma once
// How tvXML draws its nodes: an expanded node with its expanded picture ("OPENED_FOLDER..."),
// and a node's text as a tooltip only where the view cuts it off.

#include <QStyledItemDelegate>

namespace ostrel::viewer {

class XMLTreeModel;

class TreeItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  TreeItemDelegate(const XMLTreeModel& model, QObject* parent);

  // The picture of a node, expanded or not.
  QIcon pictureOf(const QModelIndex& index, bool expanded) const;

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
  const XMLTreeModel& m_model;
};

}  // namespace ostrel::viewer

#include "viewer/qt/tree_item_delegate.h"

#include "viewer/qt/item_roles.h"
#include "viewer/qt/tree_model.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace ostrel::viewer {

TreeItemDelegate::TreeItemDelegate(const XMLTreeModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model) {}

QIcon TreeItemDelegate::pictureOf(const QModelIndex& index, bool expanded) const {
  const int32_t n = m_model.numberOf(index);
  const QString expandedKey = expanded ? m_model.expandedImageKey(n) : QString();
  return m_model.picture(expandedKey.isEmpty() ? m_model.imageKey(n) : expandedKey);
}

void TreeItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // The tree view marks the option of an expanded node as open.
  if (option->state & QStyle::State_Open) option->icon = pictureOf(index, true);
}

bool TreeItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (!event || event->type() != QEvent::ToolTip || !index.isValid() || !view)
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QRect shown = view->visualRect(index);
  const int needed = sizeHint(option, index).width();
  const bool cut = needed > shown.width() || shown.left() + needed > view->viewport()->width();
  if (!cut) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view);
  return true;
}

}  // namespace ostrel::viewer

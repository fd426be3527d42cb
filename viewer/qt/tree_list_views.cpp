#include "viewer/qt/tree_list_views.h"

#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qt/twips.h"
#include "viewer/qt/item_roles.h"
#include "viewer/qt/tree_item_delegate.h"
#include "viewer/tree_list_rules.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace ostrel::viewer {
namespace {

// The 100 twips of the column rule.
constexpr int kListColumnMargin = ui::nearestPixel(100);

}  // namespace

TreeListViews::TreeListViews(clsXMLViewer& engine, QWidget* parent)
    : QObject(parent),
      m_engine(engine),
      m_treeModel(new XMLTreeModel(engine, this)),
      m_listModel(new ElementListModel(engine, this)),
      m_tree(new QTreeView(parent)),
      m_list(new QTreeView(parent)),
      m_strip(new CheckStrip(parent)),
      m_navigator(*this) {
  m_tree->setObjectName(QStringLiteral("tvXML"));
  m_tree->setAccessibleName(QStringLiteral("Дерево документа"));
  m_tree->setModel(m_treeModel);
  m_tree->setHeaderHidden(true);
  m_tree->setUniformRowHeights(true);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tree->setTextElideMode(Qt::ElideRight);
  m_tree->setItemDelegate(new TreeItemDelegate(*m_treeModel, m_tree));

  m_list->setObjectName(QStringLiteral("lvXML"));
  m_list->setAccessibleName(QStringLiteral("Элементы выбранного узла"));
  m_list->setModel(m_listModel);
  m_list->setRootIsDecorated(false);
  m_list->setItemsExpandable(false);
  m_list->setUniformRowHeights(true);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->header()->setStretchLastSection(true);
  m_list->header()->setSectionsMovable(false);
  // The list's tooltips are its cells' full texts (the model's tooltip role); below the last
  // row there is none.

  connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { onTreeCurrentChanged(current); });
  connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    // The press that made a node current has shown it already; a click on the node that was
    // current counts as a click of its own.
    if (index == m_shownByCurrent) {
      m_shownByCurrent = QPersistentModelIndex();
      return;
    }
    OnNodeClick(index);
  });
  connect(m_tree, &QTreeView::expanded, this, &TreeListViews::onExpanded);
  connect(m_tree, &QTreeView::collapsed, this, &TreeListViews::onCollapsed);
  connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { onListCurrentChanged(current); });
  connect(m_strip, &CheckStrip::checkResultsRequested, this, &TreeListViews::checkResultsRequested);
  connect(m_strip, &CheckStrip::previousErrorRequested, this, [this] { GoToError(-1); });
  connect(m_strip, &CheckStrip::nextErrorRequested, this, [this] { GoToError(+1); });
}

TreeListViews::~TreeListViews() = default;

void TreeListViews::clear() {
  m_quiet = true;
  m_treeModel->clear();
  m_listModel->clear();
  m_quiet = false;
  m_strip->ClearCheckStrip();
  m_strip->ShowNodeCheckResult(nullptr);
}

void TreeListViews::FillTree() {
  m_quiet = true;
  // The list may show a node of the tree being replaced: it is emptied with it.
  m_listModel->clear();
  m_treeModel->reset();
  m_quiet = false;
  const QModelIndex first = TreeNodeByIndex(1);
  if (!first.isValid()) return;
  selectTreeQuietly(first);
  FillElementList(first);
}

void TreeListViews::ShowCheckSummary() { m_strip->ShowCheckSummary(m_engine); }

void TreeListViews::OnNodeClick(const QModelIndex& node) {
  if (!node.isValid()) return;
  FillElementList(node);
  emit nodeShown(m_treeModel->numberOf(node));
}

void TreeListViews::OnSearchSuccess() { FillElementList(m_tree->currentIndex()); }

void TreeListViews::showSearchHit(int32_t n, bool expand) {
  const QModelIndex node = TreeNodeByIndex(n);
  if (!node.isValid()) return;
  if (expand) m_tree->expand(node);
  selectTreeQuietly(node);
}

void TreeListViews::FillElementList(const QModelIndex& node) {
  const int32_t n = m_treeModel->numberOf(node);
  if (n <= 0) return;
  if (m_listModel->tag() == QString::number(n)) return;
  m_quiet = true;
  m_listModel->setNode(m_treeModel->nodeOfNumber(n), n);
  m_quiet = false;
  if (m_listModel->rowCount() > 0) selectListRow(0);
  m_strip->ShowNodeCheckResult(SelectedRowNode(-1));
}

clsTreeNode* TreeListViews::SelectedRowNode(int position) {
  int row = position - 1;
  if (position < 0) {
    const QModelIndex current = m_list->currentIndex();
    row = current.isValid() && m_list->selectionModel()->isRowSelected(current.row())
              ? current.row()
              : -1;
  }
  clsTreeNode* found = nullptr;
  // The row's tag names the element: the row's own element while it has that lIndex (an
  // element's lIndex is its own in the engine's tree), which needs no numbering of the whole
  // tree; else a shown element through the tree's numbering, any other through the engine's
  // tree.
  if (const int32_t lIndex = m_listModel->indexAt(row); lIndex >= 0) {
    found = m_listModel->nodeAt(row);
    if (!found || found->lIndex != lIndex)
      found = m_treeModel->numbering().node(m_treeModel->numbering().numberOfIndex(lIndex));
    if (!found && m_engine.ctnXMLTree) found = m_engine.ctnXMLTree->SearchByIndex(lIndex);
  }
  if (!found) {
    ui::Message message;
    message.text = "Ошибка! Не найден узел в ctnXMLTree";
    ui::prompter().show(message);
  }
  return found;
}

QModelIndex TreeListViews::TreeNodeByIndex(int32_t n) const {
  return m_treeModel->TreeNodeByIndex(n);
}

void TreeListViews::SizeListColumns() {
  const QWidget* container = m_list->parentWidget();
  const int available = container ? container->width() - m_list->x() : m_list->width();
  const int width = listColumnWidth(available, kListColumnMargin, ElementListModel::kColumnCount);
  // A column is never narrower than its caption, so that no caption is cut off.
  for (int column = 0; column < ElementListModel::kColumnCount; ++column)
    m_list->setColumnWidth(column, std::max(width, m_list->header()->sectionSizeHint(column)));
}

void TreeListViews::DisplayErrorItem(clsTreeNode& ctnItem) { m_navigator.showElement(ctnItem); }

bool TreeListViews::displayElement(int32_t lIndex) {
  clsTreeNode* node = m_engine.ctnXMLTree ? m_engine.ctnXMLTree->SearchByIndex(lIndex) : nullptr;
  if (!node) return false;
  DisplayErrorItem(*node);
  return true;
}

bool TreeListViews::GoToError(int direction) {
  if (direction == 1) return m_navigator.next();
  if (direction == -1) return m_navigator.previous();
  return false;
}

void TreeListViews::holdForDisplay(bool busy) {
  m_tree->setEnabled(!busy);
  m_list->setEnabled(!busy);
  m_strip->holdForDisplay(busy);
}

void TreeListViews::onTreeCurrentChanged(const QModelIndex& current) {
  if (m_quiet) return;
  m_shownByCurrent = current;
  OnNodeClick(current);
}

void TreeListViews::onExpanded(const QModelIndex&) {
  if (m_expandingAll) return;
  FillElementList(m_tree->currentIndex());
}

void TreeListViews::onCollapsed(const QModelIndex& index) {
  if (m_expandingAll) return;
  FillElementList(m_tree->currentIndex());
  if (index != m_tree->currentIndex() && m_tree->hasFocus() && m_tree->isActiveWindow())
    selectTreeQuietly(index);
}

void TreeListViews::onListCurrentChanged(const QModelIndex& current) {
  if (m_quiet || !current.isValid()) return;
  m_strip->ShowNodeCheckResult(SelectedRowNode(current.row() + 1));
}

void TreeListViews::selectTreeQuietly(const QModelIndex& index) {
  m_quiet = true;
  m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  m_quiet = false;
  if (index.isValid()) m_tree->scrollTo(index);
}

void TreeListViews::selectListRow(int row) {
  m_quiet = true;
  if (row < 0) {
    m_list->selectionModel()->clearSelection();
    m_list->selectionModel()->clearCurrentIndex();
  } else {
    const QModelIndex at = m_listModel->index(row, 0);
    m_list->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_list->scrollTo(at);
  }
  m_quiet = false;
}

// ---- the error walk over the widgets ---------------------------------------------------------

int TreeListViews::listRowCount() const { return m_listModel->rowCount(); }

int TreeListViews::selectedListRow() const {
  const QModelIndex current = m_list->currentIndex();
  return current.isValid() && m_list->selectionModel()->isRowSelected(current.row())
             ? current.row() + 1
             : 0;
}

bool TreeListViews::listRowHasErrorMark(int row) const {
  return isErrorImage(m_listModel->imageKey(row - 1).toStdString());
}

clsTreeNode* TreeListViews::listRowNode(int row) { return SelectedRowNode(row); }

void TreeListViews::selectListRowOfIndex(int32_t lIndex) {
  selectListRow(m_listModel->rowOfIndex(lIndex));
}

bool TreeListViews::messageShown() const { return !m_strip->nodeCheckResultText().isEmpty(); }

void TreeListViews::showMessageOf(const clsTreeNode& item) { m_strip->ShowNodeCheckResult(&item); }

int32_t TreeListViews::treeNodeCount() const { return m_treeModel->nodeCount(); }

int32_t TreeListViews::selectedTreeNode() const {
  return m_treeModel->numberOf(m_tree->currentIndex());
}

bool TreeListViews::treeNodeHasChildren(int32_t n) const {
  return m_treeModel->numbering().childCount(n) > 0;
}

int32_t TreeListViews::treeParentNode(int32_t n) const {
  return m_treeModel->numbering().parent(n);
}

bool TreeListViews::treeNodeHasErrorMark(int32_t n) const { return m_treeModel->hasErrorMark(n); }

clsTreeNode* TreeListViews::treeNodeItem(int32_t n) { return m_treeModel->nodeOfNumber(n); }

int32_t TreeListViews::treeNumberOf(const clsTreeNode& item) const {
  return m_treeModel->numbering().numberOf(item);
}

void TreeListViews::selectTreeNode(int32_t n) { selectTreeQuietly(TreeNodeByIndex(n)); }

bool TreeListViews::treeNodeExpanded(int32_t n) const {
  return m_tree->isExpanded(TreeNodeByIndex(n));
}

void TreeListViews::expandTreeNode(int32_t n) { m_tree->expand(TreeNodeByIndex(n)); }

void TreeListViews::clickTreeNode(int32_t n) { OnNodeClick(TreeNodeByIndex(n)); }

}  // namespace ostrel::viewer

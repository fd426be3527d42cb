#pragma once
// The document tree (tvXML), the element list (lvXML) and the check strip (pctCheckResults)
// of the viewer window, kept in step: the list shows the contents of the tree's selected node,
// a row's check message shows in the strip, and ">>" / "<<" walk the marked elements. The
// window places the three widgets and calls the operations below from its display pipeline:
//
//   views.clear();                       // ClearViews, before the engine's tree is erased
//   ... the engine reads and checks the file ...
//   views.FillTree();                    // the tree, node 1 selected and listed
//   views.ShowCheckSummary();
//
// and opens the check results window on checkResultsRequested, with its goToElement connected
// to displayElement:
//
//   XMLCheckResultsForm form(engine, currentFile, window);
//   QObject::connect(&form, &XMLCheckResultsForm::goToElement, &views,
//                    &TreeListViews::displayElement);
//   form.exec();

#include "viewer/error_navigation.h"
#include "viewer/qt/check_strip.h"
#include "viewer/qt/element_list_model.h"
#include "viewer/qt/tree_model.h"

#include <QObject>
#include <QPersistentModelIndex>

#include <cstdint>

class QModelIndex;
class QTreeView;
class QWidget;

namespace ostrel {
class clsTreeNode;
class clsXMLViewer;
}  // namespace ostrel

namespace ostrel::viewer {

class TreeListViews : public QObject, private ErrorNavigationView {
  Q_OBJECT
public:
  // Creates the three widgets as children of parent; the window lays them out.
  TreeListViews(clsXMLViewer& engine, QWidget* parent);
  ~TreeListViews() override;

  QTreeView* tree() const { return m_tree; }
  QTreeView* list() const { return m_list; }
  CheckStrip* checkStrip() const { return m_strip; }
  XMLTreeModel& treeModel() { return *m_treeModel; }
  ElementListModel& listModel() { return *m_listModel; }

  // Removes every tree node and list row (the list's tag becomes "", the numbering starts
  // again) and clears the check strip.
  void clear();
  // Fills the tree from the engine's document tree, selects tree node 1 and lists it.
  void FillTree();
  // The engine's check summary in the strip.
  void ShowCheckSummary();

  // What a click on a tree node does: the list shows it, then nodeShown is emitted (the
  // graphical view follows it).
  void OnNodeClick(const QModelIndex& node);
  // The list follows the tree's selected node (the search window selected it).
  void OnSearchSuccess();
  // The search window's hit: tree node n expanded when asked and selected, without the list
  // following it.
  void showSearchHit(int32_t n, bool expand);

  // Lists the contents of a tree node; nothing when the list already shows it.
  void FillElementList(const QModelIndex& node);
  // The element of list row position (1-based), or of the selected row when position is
  // negative. nullptr after the message "Ошибка! Не найден узел в ctnXMLTree".
  clsTreeNode* SelectedRowNode(int position);
  // The tree node "Index_" + n; invalid when there is none.
  QModelIndex TreeNodeByIndex(int32_t n) const;
  // Equal widths for the list's columns over the room its container gives; the last one
  // fills the rest.
  void SizeListColumns();

  // Brings an element into view with its check message.
  void DisplayErrorItem(clsTreeNode& ctnItem);
  // DisplayErrorItem for the element of that lIndex in the engine's document tree; false when
  // there is none.
  bool displayElement(int32_t lIndex);
  // The next (+1) or previous (-1) marked element; false when there is none.
  bool GoToError(int direction);

  // While every level is opened or closed, expanding and collapsing leave the list alone.
  void setExpandingAll(bool expandingAll) { m_expandingAll = expandingAll; }
  bool expandingAll() const { return m_expandingAll; }
  // Disables the tree, the list and the strip while the window is busy.
  void holdForDisplay(bool busy);

signals:
  // The list shows tree node n after a click (for the graphical view).
  void nodeShown(int32_t n);
  // The summary link was clicked: the window opens the check results window.
  void checkResultsRequested();

private:
  void onTreeCurrentChanged(const QModelIndex& current);
  void onExpanded(const QModelIndex& index);
  void onCollapsed(const QModelIndex& index);
  void onListCurrentChanged(const QModelIndex& current);
  // Selects a tree node without the list following it.
  void selectTreeQuietly(const QModelIndex& index);
  void selectListRow(int row);

  // ErrorNavigationView over the widgets.
  int listRowCount() const override;
  int selectedListRow() const override;
  bool listRowHasErrorMark(int row) const override;
  clsTreeNode* listRowNode(int row) override;
  void selectListRowOfIndex(int32_t lIndex) override;
  bool messageShown() const override;
  void showMessageOf(const clsTreeNode& item) override;
  int32_t treeNodeCount() const override;
  int32_t selectedTreeNode() const override;
  bool treeNodeHasChildren(int32_t n) const override;
  int32_t treeParentNode(int32_t n) const override;
  bool treeNodeHasErrorMark(int32_t n) const override;
  clsTreeNode* treeNodeItem(int32_t n) override;
  int32_t treeNumberOf(const clsTreeNode& item) const override;
  void selectTreeNode(int32_t n) override;
  bool treeNodeExpanded(int32_t n) const override;
  void expandTreeNode(int32_t n) override;
  void clickTreeNode(int32_t n) override;

  clsXMLViewer& m_engine;
  XMLTreeModel* m_treeModel;
  ElementListModel* m_listModel;
  QTreeView* m_tree;
  QTreeView* m_list;
  CheckStrip* m_strip;
  ErrorNavigator m_navigator;
  bool m_expandingAll = false;
  bool m_quiet = false;                    // a selection made here, not by the user
  QPersistentModelIndex m_shownByCurrent;  // the node the user's last move made current
};

}  // namespace ostrel::viewer

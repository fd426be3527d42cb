#pragma once
// The commands of the viewer window's toolbar (tbTreeMode): one action per button, in the
// toolbar's order, each named by its key ("Open", "Close", "Up", "Search", "Edit", "Delete",
// "Save", "HTMLViewSeparator", "HTMLView") and showing its picture and tooltip. "Save" is hidden
// until there are edits; the window connects each action to its command.

class QAction;
class QMenu;
class QToolBar;

namespace ostrel::viewer {

struct TreeModeActions {
  QAction* openAll = nullptr;
  QAction* closeAll = nullptr;
  QAction* levelUp = nullptr;
  QAction* search = nullptr;  // also Ctrl+F
  QAction* edit = nullptr;
  QAction* remove = nullptr;
  QAction* save = nullptr;  // also Ctrl+S, while it is shown
  QAction* htmlViewSeparator = nullptr;
  // The graphical view's button: it saves the page, its arrow opens htmlMenu.
  QAction* htmlView = nullptr;
};

// Adds the buttons to the toolbar.
TreeModeActions buildTreeModeToolbar(QToolBar& toolbar, QMenu* htmlMenu);

}  // namespace ostrel::viewer

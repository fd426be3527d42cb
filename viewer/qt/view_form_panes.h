#pragma once
// The panes of the viewer window, built with their controls named as the form names them: the
// browser pane (pctBrowser) and the tree pane (pctTreeView) at the top, the view-mode options
// (pctViewMode) and the folder with its XML files (pctDirAndFiles) at the bottom. The window
// puts its views into them and connects the controls to its commands.

#include <QList>

class QLineEdit;
class QListWidget;
class QRadioButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace ostrel::viewer {

struct DocumentPanes {
  QWidget* browser = nullptr;  // holds the browser control of mode 1
  QWidget* tree = nullptr;     // the toolbar, the check strip's place, then the area below
  QVBoxLayout* treeLayout = nullptr;
  QToolBar* toolbar = nullptr;
  // The tree, the bar and the list or the graphical view side by side, placed by the window.
  QWidget* area = nullptr;
};

// The bar between the tree and the list (pctSplitterVert) and the graphical view's pane
// (pctHTMLView, hidden at first) in the area, made after the tree and the list.
struct AreaPanes {
  QWidget* splitterBar = nullptr;
  QWidget* htmlView = nullptr;
};

struct ViewModePane {
  QWidget* pane = nullptr;
  // By mode: 0 "редактируемый список", 1 "стиль Internet Explorer", 2 "графическое" (hidden
  // until the graphical view is known to work); placed in the order 0, 2, 1.
  QRadioButton* options[3] = {nullptr, nullptr, nullptr};
};

struct FolderPane {
  QWidget* pane = nullptr;
  QLineEdit* folder = nullptr;  // the folder field, pale yellow, its label "Каталог" its buddy
  QToolButton* choose = nullptr;   // the folder chooser's graphical button
  QToolButton* refresh = nullptr;  // the graphical button that lists the folder again
  QListWidget* files = nullptr;    // the folder's XML files, pale yellow, not sorted
};

DocumentPanes buildDocumentPanes(QWidget* parent);
AreaPanes buildAreaPanes(QWidget* area);
ViewModePane buildViewModePane(QWidget* parent);
// The tab order: the given widgets in their order, then the view-mode options in their places'
// order, the folder field, its buttons and the file list.
void setReadingOrder(const QList<QWidget*>& first, const ViewModePane& modes,
                     const FolderPane& folder);
// The folder field at its design width (less in a narrow window) with the two buttons right
// beside it; the file list takes the pane's width.
FolderPane buildFolderPane(QWidget* parent);

}  // namespace ostrel::viewer

#include "viewer/qt/tree_mode_toolbar.h"

#include "dialogs/qt/caption_pictures.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace ostrel::viewer {
namespace {

QAction* addButton(QToolBar& toolbar, const char* key, const char* image, const char* tooltip) {
  const QString text = QString::fromUtf8(tooltip);
  QAction* action =
      toolbar.addAction(dialogs::ImageListMenuBitmaps().image(QLatin1String(image)), text);
  action->setObjectName(QLatin1String(key));
  action->setToolTip(text);
  return action;
}

}  // namespace

TreeModeActions buildTreeModeToolbar(QToolBar& toolbar, QMenu* htmlMenu) {
  TreeModeActions actions;
  actions.openAll = addButton(toolbar, "Open", "OPENED_FOLDER", "Открыть все уровни");
  actions.closeAll = addButton(toolbar, "Close", "CLOSED_FOLDER", "Закрыть все уровни");
  actions.levelUp = addButton(toolbar, "Up", "UP_TO_FOLDER", "На уровень вверх");
  actions.search = addButton(toolbar, "Search", "FIND", "Поиск");
  actions.search->setShortcut(QKeySequence::Find);
  actions.edit = addButton(toolbar, "Edit", "EDIT", "Редактировать элемент");
  actions.remove = addButton(toolbar, "Delete", "MINUS", "Удалить элемент");
  actions.save = addButton(toolbar, "Save", "SAVE", "Сохранить изменения");
  // Only while the button is shown: a hidden action's key does nothing.
  actions.save->setShortcut(QKeySequence::Save);
  actions.save->setVisible(false);
  actions.htmlViewSeparator = toolbar.addSeparator();
  actions.htmlViewSeparator->setObjectName(QStringLiteral("HTMLViewSeparator"));
  actions.htmlView = toolbar.addAction(dialogs::ImageListMenuBitmaps().image(QStringLiteral("IE")),
                                       QStringLiteral("Функции окна просмотра документа"));
  actions.htmlView->setObjectName(QStringLiteral("HTMLView"));
  actions.htmlView->setMenu(htmlMenu);
  if (auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(actions.htmlView)))
    button->setPopupMode(QToolButton::MenuButtonPopup);
  return actions;
}

}  // namespace ostrel::viewer

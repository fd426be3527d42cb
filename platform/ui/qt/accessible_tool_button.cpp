#include "platform/ui/qt/accessible_tool_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QToolButton>

namespace ostrel::ui {
namespace {

// The text without the "&" marks of keyboard mnemonics ("&&" is one "&").
QString withoutMnemonics(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == QLatin1Char('&')) {
      if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += text.at(i);
  }
  return out;
}

// Role, state, name and children as Qt's own tool button face gives them; only the press and
// the opening of the menu are run from the event loop.
class AccessibleToolButton : public QAccessibleWidget {
public:
  explicit AccessibleToolButton(QToolButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QAccessible::Role role() const override {
    const QToolButton* button = toolButton();
    if (!button->menu()) return button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    if (button->popupMode() == QToolButton::DelayedPopup) return QAccessible::ButtonDropDown;
    return QAccessible::ButtonMenu;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const QToolButton* button = toolButton();
    if (button->isCheckable()) state.checkable = true;
    if (button->isChecked()) state.checked = true;
    if (button->isDown()) state.pressed = true;
    if (button->autoRaise()) state.hotTracked = true;
    if (button->menu()) state.hasPopup = true;
    return state;
  }

  QString text(QAccessible::Text t) const override {
    QString text;
    if (t == QAccessible::Name) {
      text = toolButton()->accessibleName();
      if (text.isEmpty()) text = toolButton()->text();
    }
    if (text.isEmpty()) text = QAccessibleWidget::text(t);
    return withoutMnemonics(text);
  }

  // A split button (a menu beside the button itself) has its menu as its one child.
  int childCount() const override { return splitMenu() ? 1 : 0; }
  QAccessibleInterface* child(int index) const override {
    QMenu* menu = splitMenu();
    return index == 0 && menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    QMenu* menu = splitMenu();
    return menu && child && child->object() == menu ? 0 : -1;
  }

  QStringList actionNames() const override {
    QStringList names;
    const QToolButton* button = toolButton();
    if (!button->isEnabled()) return names;
    if (button->menu()) names << showMenuAction();
    if (button->popupMode() != QToolButton::InstantPopup || !button->menu())
      names << (button->isCheckable() ? toggleAction() : pressAction());
    names << QAccessibleWidget::actionNames();
    return names;
  }

  void doAction(const QString& actionName) override {
    QToolButton* button = toolButton();
    if (!button->isEnabled()) return;
    if (actionName == pressAction()) {
      // Dropped when the button goes before the event loop comes to it.
      QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
    } else if (actionName == showMenuAction()) {
      if (button->menu() && button->popupMode() != QToolButton::InstantPopup) button->setDown(true);
      QMetaObject::invokeMethod(button, &QToolButton::showMenu, Qt::QueuedConnection);
    } else if (actionName == toggleAction()) {
      button->toggle();
    } else {
      QAccessibleWidget::doAction(actionName);
    }
  }

private:
  QToolButton* toolButton() const { return static_cast<QToolButton*>(widget()); }
  QMenu* splitMenu() const {
    const QToolButton* button = toolButton();
    return button->popupMode() == QToolButton::MenuButtonPopup ? button->menu() : nullptr;
  }
};

QAccessibleInterface* toolButtonFace(const QString& className, QObject* object) {
  if (className != QLatin1String("QToolButton")) return nullptr;
  auto* button = qobject_cast<QToolButton*>(object);
  return button ? new AccessibleToolButton(button) : nullptr;
}

}  // namespace

void installAccessibleToolButtons() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The factories installed last are asked first: this one before Qt's own.
  QAccessible::installFactory(&toolButtonFace);
}

}  // namespace ostrel::ui

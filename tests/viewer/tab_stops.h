#pragma once
// The controls that Tab walks in a window, in order, and what a screen reader says for each.

#include <QAccessible>
#include <QStringList>
#include <QWidget>

namespace ostrel::viewer::test {

struct TabStops {
  QStringList names;   // object names
  QStringList spoken;  // accessible names
};

// The visible controls that Tab reaches from the window, in the order it reaches them.
inline TabStops tabStops(QWidget* window) {
  TabStops stops;
  QWidget* widget = window;
  while ((widget = widget->nextInFocusChain()) != window) {
    if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible()) continue;
    stops.names << widget->objectName();
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget))
      stops.spoken << face->text(QAccessible::Name);
  }
  return stops;
}

}  // namespace ostrel::viewer::test

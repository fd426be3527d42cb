/*
 * Reports the primary screen's available geometry, or a 1024 by 768 area at the origin when there
 * is no screen.
 */
#include "platform/ui/qt/qt_screen.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace ostrel::ui {

ScreenRect QtScreenArea::workArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return ScreenRect{0, 0, 1024, 768};
  const QRect area = screen->availableGeometry();
  return ScreenRect{area.x(), area.y(), area.width(), area.height()};
}

}  // namespace ostrel::ui

#pragma once
// Where the viewer's child windows appear when they are first shown.

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace ostrel::viewer {

// Moves a window, its frame included, to the middle of its screen's work area.
inline void centreOnScreen(QWidget& window) {
  if (QScreen* screen = window.screen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

}  // namespace ostrel::viewer

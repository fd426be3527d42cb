#pragma once
// Where the viewer's windows appear: the child windows when they are first shown, the viewer
// window above the others.

#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ostrel::viewer {

// Moves a window, its frame included, to the middle of its screen's work area.
inline void centreOnScreen(QWidget& window) {
  if (QScreen* screen = window.screen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
}

// Keeps a window above the others, or lets it go. The window system is told directly, so that
// the window keeps its place, its size, its state and the focus; setting the widget's flags
// would make the window anew.
inline void setStaysOnTop(QWidget& window, bool on) {
  Qt::WindowFlags flags = window.windowFlags();
  if (flags.testFlag(Qt::WindowStaysOnTopHint) == on) return;
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  window.overrideWindowFlags(flags);
  if (QWindow* handle = window.windowHandle()) handle->setFlags(flags);
  if (window.isVisible()) window.raise();
}

}  // namespace ostrel::viewer

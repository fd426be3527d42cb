/*
 * Passes the clipboard calls on to QClipboard, converting between UTF-8 std::string and QString;
 * when QGuiApplication gives no clipboard, reads report no text and a write does nothing.
 */
#include "platform/ui/qt/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace ostrel::ui {

bool QtClipboard::hasText() const {
  const QClipboard* board = QGuiApplication::clipboard();
  if (!board) return false;
  const QMimeData* data = board->mimeData();
  return data && data->hasText();
}

std::string QtClipboard::text() const {
  const QClipboard* board = QGuiApplication::clipboard();
  return board ? board->text().toStdString() : std::string();
}

void QtClipboard::setText(const std::string& text) {
  if (QClipboard* board = QGuiApplication::clipboard())
    board->setText(QString::fromStdString(text));
}

}  // namespace ostrel::ui

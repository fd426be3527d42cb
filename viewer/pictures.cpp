/*
 * Replaces picture names written into button captions with icons from the Qt resources. A form
 * marks its buttons with setGraphicalStyle first; applyCaptionPictures then visits the marked
 * ones, splits their captions and sets icon and remaining text. The form's own icon comes from its
 * "IconId" property.
 */
#include "viewer/pictures_p.h"

#include <QAbstractButton>
#include <QFile>
#include <QVariant>
#include <QWidget>

namespace ostrel::viewer {
namespace {

constexpr const char* kGraphicalProperty = "graphicalStyle";

QString resourcePath(const QString& folder, const QString& key) {
  return QStringLiteral(":/ostrel/") + folder + QLatin1Char('/') + key.toUpper() +
         QStringLiteral(".svg");
}

// An empty key or a missing resource gives a null icon, which callers can test.
QIcon image(const QString& folder, const QString& key) {
  if (key.isEmpty()) return {};
  const QString path = resourcePath(folder, key);
  return QFile::exists(path) ? QIcon(path) : QIcon();
}

// The picture name and the rest of a caption "~NAME~rest"; false for other captions.
bool splitCaption(const QString& caption, QString& name, QString& rest) {
  if (!caption.startsWith(QLatin1Char('~'))) return false;
  const qsizetype last = caption.lastIndexOf(QLatin1Char('~'));
  // A lone "~" at the start is no picture caption. "~PRINT~Go" gives "PRINT" and "Go".
  if (last <= 0) return false;
  name = caption.mid(1, last - 1);
  rest = caption.mid(last + 1);
  return true;
}

}  // namespace

QIcon menuBitmap(const QString& key) { return image(QStringLiteral("bitmaps"), key); }

void setGraphicalStyle(QAbstractButton& button) { button.setProperty(kGraphicalProperty, true); }

void applyCaptionPictures(QWidget& form) {
  QString name;
  QString rest;
  for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
    // Buttons that already have an icon keep it and their caption.
    if (!button->property(kGraphicalProperty).toBool() || !button->icon().isNull()) continue;
    if (!splitCaption(button->text(), name, rest)) continue;
    button->setIcon(menuBitmap(name));
    button->setText(rest);
    // A button left without text would have no name for screen readers, so its tooltip serves.
    if (rest.isEmpty() && button->accessibleName().isEmpty())
      button->setAccessibleName(button->toolTip());
  }
  const QIcon icon = image(QStringLiteral("icons"), form.property("IconId").toString());
  if (!icon.isNull()) form.setWindowIcon(icon);
}

}  // namespace ostrel::viewer

/*
 * Fills a window with pictures from the Qt resource, chosen by the names its captions carry.
 * ApplyCaptionPictures walks the form's child buttons and labels, splits each marked text into a
 * picture name and a rest, and looks the name up in the bitmap list; the window icon comes from
 * the icon list. It reads properties of the widgets, so buttons must be marked and labels tagged
 * before it runs.
 */
#include "dialogs/qt/caption_pictures.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

namespace ostrel::dialogs {
namespace {

constexpr const char* kGraphicalProperty = "graphicalStyle";

// The picture name and the rest of a caption "~NAME~rest"; false for other captions.
bool splitCaption(const QString& caption, QString& name, QString& rest) {
  // The pattern "~*~*": a "~" first and another one later.
  const qsizetype last = caption.lastIndexOf(QLatin1Char('~'));
  // The second test rejects a lone "~", which is first and last at once. "~OPEN~Open file" has
  // last = 5 and gives "OPEN" and "Open file"; "~A~B~C" gives "A~B" and "C".
  if (!caption.startsWith(QLatin1Char('~')) || last < 1) return false;
  name = caption.mid(1, last - 1);
  rest = caption.mid(last + 1);
  return true;
}

QString resourcePath(const QString& folder, const QString& key) {
  return QStringLiteral(":/ostrel/") + folder + QLatin1Char('/') + key.toUpper() +
         QStringLiteral(".svg");
}

// The picture with its exactly white pixels in the given colour.
QPixmap withBackground(const QPixmap& picture, const QColor& background) {
  // This format holds one 32-bit value per pixel, which the cast of the scan line relies on. Only
  // fully opaque white matches, so transparent pixels stay as they are.
  QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb white = qRgb(255, 255, 255);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (line[x] == white) line[x] = background.rgb();
  }
  return QPixmap::fromImage(image);
}

}  // namespace

bool ImageList::exists(const QString& key) const {
  return !key.isEmpty() && QFile::exists(resourcePath(m_folder, key));
}

QIcon ImageList::image(const QString& key) const {
  return exists(key) ? QIcon(resourcePath(m_folder, key)) : QIcon();
}

const ImageList& ImageListMenuBitmaps() {
  static const ImageList list(QStringLiteral("bitmaps"));
  return list;
}

const ImageList& ImageListIcons() {
  static const ImageList list(QStringLiteral("icons"));
  return list;
}

void setGraphicalStyle(QAbstractButton& button) { button.setProperty(kGraphicalProperty, true); }

void ApplyCaptionPictures(QWidget& form) {
  QString name;
  QString rest;
  for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
    if (!button->property(kGraphicalProperty).toBool() || !button->icon().isNull()) continue;
    if (!splitCaption(button->text(), name, rest)) continue;
    button->setIcon(ImageListMenuBitmaps().image(name));
    // The marker goes even when the list has no such picture; the button then shows the rest
    // alone.
    button->setText(rest);
    if (rest.isEmpty() && button->accessibleName().isEmpty())
      button->setAccessibleName(button->toolTip());
  }
  for (QLabel* box : form.findChildren<QLabel*>()) {
    const QVariant tag = box->property(kTagProperty);
    if (!tag.isValid() || !box->pixmap().isNull()) continue;
    if (!splitCaption(tag.toString(), name, rest)) continue;
    const QIcon picture = ImageListMenuBitmaps().image(name);
    if (picture.isNull()) continue;
    // A box without an area yet would ask for an empty pixmap.
    const QSize size = box->size().isEmpty() ? QSize(16, 16) : box->size();
    box->setPixmap(
        withBackground(picture.pixmap(size), box->palette().color(box->backgroundRole())));
  }
  const QString iconId = form.property(kIconIdProperty).toString();
  if (!iconId.isEmpty()) {
    const QIcon icon = ImageListIcons().image(iconId);
    if (!icon.isNull()) form.setWindowIcon(icon);
  }
}

}  // namespace ostrel::dialogs

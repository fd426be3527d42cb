#pragma once
// The viewer's pictures by image key (the resource ":/ostrel/bitmaps/KEY.svg", KEY in upper
// case) and the caption convention of its graphical buttons: a caption "~NAME~rest" gives the
// button the picture NAME and the caption "rest"; a button left without text is named for the
// accessibility interface by its tooltip. The window's icon comes from its "IconId" property.

#include <QIcon>
#include <QString>

class QAbstractButton;
class QWidget;

namespace ostrel::viewer {

QIcon menuBitmap(const QString& key);
// Marks a button as graphical for applyCaptionPictures.
void setGraphicalStyle(QAbstractButton& button);
void applyCaptionPictures(QWidget& form);

}  // namespace ostrel::viewer

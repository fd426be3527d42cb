#pragma once
// The component's pictures and the caption convention of its windows, shared by the dialogs
// and the viewer.
//
// Two image lists, both reached by key in any letter case: ImageListMenuBitmaps (pictures
// of buttons, menus, trees and lists) and ImageListIcons (window icons). The pictures are
// SVG files in the Qt resource ":/ostrel/bitmaps/KEY.svg" and ":/ostrel/icons/KEY.svg", KEY
// in upper case.

#include <QIcon>
#include <QString>

class QAbstractButton;
class QWidget;

namespace ostrel::dialogs {

class ImageList {
public:
  explicit ImageList(QString folder) : m_folder(std::move(folder)) {}
  bool exists(const QString& key) const;
  // The picture of the key; a null icon when the list has none.
  QIcon image(const QString& key) const;

private:
  QString m_folder;
};

const ImageList& ImageListMenuBitmaps();
const ImageList& ImageListIcons();

// Marks a button as graphical: ApplyCaptionPictures gives it the picture its caption names.
void setGraphicalStyle(QAbstractButton& button);
// The property of a picture box (a QLabel) whose text names its picture, like a caption.
inline constexpr const char* kTagProperty = "Tag";
// The property of a window that holds the key of its icon in ImageListIcons.
inline constexpr const char* kIconIdProperty = "IconId";

// Gives the form's graphical buttons without a picture the picture of their caption
// "~NAME~rest" (the caption becomes "rest"; a button left without text is named for the
// accessibility interface by its tooltip), the same for picture boxes by their tag (white
// pixels take the box's background), and the form its icon by its IconId.
void ApplyCaptionPictures(QWidget& form);

}  // namespace ostrel::dialogs

#pragma once
// The pictures of the tree nodes and list rows by their keys: the base picture (EDIT,
// CLOSED_FOLDER, OPENED_FOLDER) with the "_ERR" or "_DELETED" mark painted over it, sharp at
// any size. The base is the picture of ImageListMenuBitmaps under that key.

#include <QIcon>
#include <QString>

#include <functional>

namespace ostrel::viewer {

// The picture of a key in any letter case; a null icon for a key it does not know.
QIcon itemPicture(const QString& key);

// Gives the pictures of keys to the models; itemPicture unless a test or the window sets
// another.
using PictureSource = std::function<QIcon(const QString& key)>;

}  // namespace ostrel::viewer

#pragma once
// The data roles of the tree and list models beyond Qt's own: the keys, tags and picture keys
// that the window's commands read.

#include <Qt>

namespace ostrel::viewer {

enum ItemRole {
  KeyRole = Qt::UserRole + 1,  // tree: "Index_" + n
  TagRole,                     // tree node and list row: the element's lIndex as text
  ImageKeyRole,                // the picture's key ("EDIT", "CLOSED_FOLDER_ERR", ...)
  ExpandedImageKeyRole,        // tree: the expanded picture's key ("" for a value)
  NodeNumberRole,              // tree: n, as a number
  DeletedRole,                 // marked for deletion, as drawn
};

}  // namespace ostrel::viewer

#pragma once
// A file opened for display: read into the engine as the check reads it, with the work copy
// that the save-back writes into. No operation throws.

#include "driver/save_back.h"

#include <optional>
#include <string>

namespace ostrel {

class clsXMLViewer;

// How a file is known to be a container: by its root "ED_Container" (the viewer; a file with
// members under another root is a plain document), or by its members, "ContainerDoc/DocBody"
// elements under any root (the check).
enum class ContainerRecognition { ByRootName, ByMembers };

// What the display of a file needs of its reading.
struct DisplayedFile {
  // The file loaded: its documents are in the engine's tree as far as they could be read, and
  // the check's summary is theirs. Not loaded: the loader's message was shown and the tree is
  // empty.
  bool loaded = false;
  // Read as a container (with its members each as a document); by its root name, a container
  // without members is one as well, when it was loaded as a tree.
  bool container = false;
  FileStamp stamp;  // the file on disk before it was read
  // The text of a failure that stopped the reading (the file was not displayed), "" when it has
  // none.
  std::optional<std::string> failure;
};

// Erases the engine's tree and reads the file for display in sWorkDir, the engine's work folder
// as PrepareWorkDir left it. A plain document is read in one pass when it can be, else loaded as
// a tree; either way its work copy is sWorkDir + its file name (a copy that cannot be made is
// read all the same, which reports it), and its schema is read. A container's members are
// written and read as the check unpacks them. Wherever the check reads the file the same way
// (all but a file with members under another root, recognised by its root name), the documents,
// rows and messages are those of CheckXMLFile.
DisplayedFile openForDisplay(clsXMLViewer& engine, const std::string& file,
                             const std::string& sWorkDir,
                             ContainerRecognition recognition) noexcept;

}  // namespace ostrel

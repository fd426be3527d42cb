#pragma once
// The save-back of the viewer: the edits of a displayed file, which the engine writes into the
// work copies, put back into the file itself. No operation throws.
//
// Saving the edits of a displayed file goes in this order: the file's fileStamp is taken when
// it is displayed; on saving, mayOverwrite(file, stamp), then the file loaded with
// LoadXMLFile(path, true, xml::BlankText::Keep) and refreshWorkCopies, then the engine's
// SaveChanges (into the work copies), then writeBackDisplayedFile. The file then differs from what
// was displayed only in the edited values and the deleted elements.

#include <cstdint>
#include <string>

namespace ostrel {

class clsXMLViewer;
namespace xml {
class Document;
}

// What a file was on disk when it was displayed, to tell whether it changed before a save.
struct FileStamp {
  bool present = false;
  std::uintmax_t size = 0;
  int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
};
// The file's size and modification time now; not present when it cannot be looked at.
FileStamp fileStamp(const std::string& path) noexcept;
// Whether the edits may be written over the file: it is as it was when displayed, or the user
// answers Yes to changedOnDiskQuestion (Yes and No, question icon, No by default).
bool mayOverwrite(const std::string& path, const FileStamp& displayed) noexcept;
// "Файл " + path + " был изменён после открытия. Записать изменения поверх него ?"
std::string changedOnDiskQuestion(const std::string& path);
// The work copies made anew from the displayed file as it is on disk now, so that the edits go
// into the file's own bytes, its blank text included: a container's members unpacked again (as
// UnpackContainerDoc names them), a plain document, or a container without members, copied as
// sWorkDir + its file name. displayed is the file loaded with xml::BlankText::Keep. A file whose
// structure no longer matches the document tree is then refused by SaveChanges. False when the
// copies could not be made.
bool refreshWorkCopies(xml::Document& displayed, const std::string& file,
                       const std::string& sWorkDir) noexcept;
// The work copies that the engine's document tree was read from, made anew (refreshWorkCopies)
// from the displayed file as it is on disk when one of them is missing: saving a container puts
// its members back and empties the work folder, while the tree still names them. True when
// every document of the tree has its work copy afterwards (also for an empty tree); a file that
// no longer loads gives the loader's message and false.
bool restoreWorkCopies(const clsXMLViewer& engine, const std::string& displayedFile,
                       const std::string& sWorkDir) noexcept;
// Puts the edits that SaveChanges wrote into the work copies back into the displayed file: a
// container (root "ED_Container") gets each member put back (not written at all when none could
// be: true) and the work folder is emptied; a plain document is its work copy (sWorkDir + its
// file name) copied over the file. Atomic. False when the file was not written. displayed is the
// document as loaded for display: loaded with xml::BlankText::Keep and still on disk as it was,
// a UTF-8 container gets only its members' bytes replaced; otherwise PackContainerDoc puts them
// back into displayed, which is saved over the file.
bool writeBackDisplayedFile(xml::Document& displayed, const std::string& file,
                            const std::string& sWorkDir) noexcept;

}  // namespace ostrel

#pragma once
// The check driver: prepares the work folder, unpacks containers into member files (or copies
// a plain document), has the engine read schemas and documents, and summarises the result.
// Used by the component's public object, the command-line checker and the viewer.
//
// No operation throws: failures are reported by results, out texts and the message-box seam.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

class clsXMLViewer;
namespace xml {
class Document;
}

// Receives the status texts of a check; it must not throw.
using StatusSink = std::function<void(const std::string&)>;
using FileList = std::vector<std::string>;

// The engine's own work folder (created and emptied of files); false after the message
// "Ошибка при создании каталога " + path.
[[nodiscard]] bool PrepareWorkDir(const clsXMLViewer& engine, std::string& sWorkDir) noexcept;
// Writes the member of each "ContainerDoc/DocBody" that has exactly one child node as
// DocBody_1.XML, DocBody_2.XML ... and has the engine (when given) read each member's schema.
// The count of members written; files lists them (empty when none).
int16_t UnpackContainerDoc(xml::Document& document, const std::string& sWorkDir, FileList& files,
                           clsXMLViewer* engine) noexcept;
// Copies a plain document as <root name>_0 and has the engine read its schema: 1; without an
// engine a one-entry list with an empty text and 0.
int16_t CopySingleDoc(const std::string& sourceFile, xml::Document& document,
                      const std::string& sWorkDir, FileList& files, clsXMLViewer* engine) noexcept;
// Reads each file into the engine's document tree; true when the engine holds a tree afterwards.
bool ReadXMLFileList(clsXMLViewer& engine, const FileList& files) noexcept;
// Colour 0x00BBGGRR: blue 0xFF0000 when no error, red 0x0000FF otherwise.
bool GetCheckResultSummary(const clsXMLViewer& engine, std::string& sSummary,
                           uint32_t& color) noexcept;
// Puts the edited members back: the work file DocBody_n.XML (extension in any case) replaces the
// member of the n-th "DocBody" that UnpackContainerDoc wrote out. Everything else in the
// container stays as it was; a file that does not load, has an empty root or names no unpacked
// member changes nothing. Every file of the folder is deleted afterwards. True when at least one
// member was put back.
bool PackContainerDoc(xml::Document& container, const std::string& sWorkDir) noexcept;

// Saving the edits of a displayed file, in this order: the file's fileStamp is taken when it is
// displayed; on saving, mayOverwrite(file, stamp), then the file loaded with LoadXMLFile(path,
// true, xml::BlankText::Keep) and refreshWorkCopies, then the engine's SaveChanges (into the
// work copies), then writeBackDisplayedFile. The file then differs from what was displayed only
// in the edited values and the deleted elements.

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

// The host operations, shared by the public object and the command-line checker.
// Erases the document tree and reads the files; true when the engine holds a tree afterwards.
bool ReadXMLFiles(clsXMLViewer& engine, const FileList& files) noexcept;
// What a check leaves of the engine's work folder: nothing (a host's check), or the folder as it
// is, for the next check of a batch that checks file after file with one engine: that check
// empties it first, and removeWorkDir removes it when the batch ends.
enum class WorkFolderAfterCheck { Removed, Kept };
// The whole check of one file (a container's members each as a document); status texts go to
// notifyStatus (may be empty). True when the file loaded and its documents were read; then
// bCheckResult is the summary's result. The wait cursor is shown for the call and the work
// folder is gone afterwards (or kept, as asked), on every path.
[[nodiscard]] bool CheckXMLFile(
    clsXMLViewer& engine, const std::string& sXMLFile, bool& bCheckResult,
    const StatusSink& notifyStatus,
    WorkFolderAfterCheck after = WorkFolderAfterCheck::Removed) noexcept;
// Removes the engine's work folder with anything in it.
void removeWorkDir(const clsXMLViewer& engine) noexcept;
bool CheckResultSummary(const clsXMLViewer& engine, std::string& sSummary,
                        uint32_t& color) noexcept;

}  // namespace ostrel

#pragma once
// The check driver: prepares the work folder, unpacks containers into member files (or copies
// a plain document), has the engine read schemas and documents, and summarises the result.
// Used by the component's public object, the command-line checker and the viewer. Beside it:
// the work folders (work_folders.h), a file opened for display (display_reading.h) and the
// viewer's save-back (save_back.h).
//
// No operation throws: failures are reported by results, out texts and the message-box seam.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class clsXMLViewer;
namespace xml {
class Document;
class ReadAhead;
}  // namespace xml

// Receives the status texts of a check; it must not throw.
using StatusSink = std::function<void(const std::string&)>;
using FileList = std::vector<std::string>;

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
bool CheckResultSummary(const clsXMLViewer& engine, std::string& sSummary,
                        uint32_t& color) noexcept;

// The files of a batch that one engine checks one after another, taken from a source of file
// numbers (an index into files, std::nullopt when there are no more): the next few are taken
// ahead and read and validated on threads of their own while the engine checks the file
// before them, and the engine takes them from there while this lives. Without threads to be
// had, each file is read by the engine itself.
class BatchReadAhead {
public:
  using Source = std::function<std::optional<std::size_t>()>;

  BatchReadAhead(clsXMLViewer& engine, const FileList& files, Source source) noexcept;
  ~BatchReadAhead();
  BatchReadAhead(const BatchReadAhead&) = delete;
  BatchReadAhead& operator=(const BatchReadAhead&) = delete;

  // The next file to check, in the source's order; std::nullopt once the source has no more.
  std::optional<std::size_t> next();

private:
  void takeAhead();

  clsXMLViewer& m_engine;
  const FileList& m_files;
  Source m_source;
  std::unique_ptr<xml::ReadAhead> m_ahead;
  // The files taken from the source and not yet checked, in order, and whether each was asked
  // of the read-ahead; the first is the one being checked, once next has given it.
  struct Taken {
    std::size_t file = 0;
    std::size_t bytes = 0;  // its size
    bool asked = false;
  };
  std::vector<Taken> m_taken;  // a ring, of room for what the read-ahead holds
  std::size_t m_first = 0;
  std::size_t m_count = 0;
  std::size_t m_takenBytes = 0;
  bool m_checking = false;  // the first of them is being checked
  bool m_sourceDone = false;
};

}  // namespace ostrel

#pragma once
// The one reading of a document file, shared by the check and the display. For the driver.

#include "driver/display_reading.h"
#include "driver/mdlProgUtils.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
namespace xml {
class Document;
}
}  // namespace ostrel

namespace ostrel::driver_detail {

// Whom a reading is for. The check's work copy of a plain document is <root name>_0, written
// from the content read when that is held; the display's is named after the file, for the
// save-back to write into, and a display shows a document that loaded even when reading it
// failed.
enum class ReadingFor { Check, Display };

// How a file was read.
struct FileRead {
  bool loaded = false;     // the file was read in one pass, or loaded
  bool read = false;       // its documents were read: the engine holds their tree
  bool container = false;  // read as a container, by the reading's recognition
};

// The file read into the engine, whose tree the caller has erased: a plain document in one pass
// when it can be; a container that the stream can record from its recording; anything else
// loaded as a tree, then unpacked into its members' work files or copied, and read. workDir is
// the engine's prepared work folder; written receives the files the reading wrote there but for
// the check's work copies of plain documents, which copies lists (those of earlier checks of a
// batch given in).
FileRead readDocumentFile(clsXMLViewer& engine, const std::string& file, const std::string& workDir,
                          ReadingFor purpose, ContainerRecognition recognition, FileList& written,
                          FileList& copies);

// The check's work copy of a plain document as <root name>_0, its schema read by the engine
// first; written from the content when the caller holds it, else copied by the system. made
// tells whether the copy was made. copies (when given) lists the copies in the folder, which
// are written over: the new one joins them, and one that could not be written again goes, so
// that no older content stands for it.
std::string copySingleDocNamed(const std::string& sourceFile, const std::string& rootName,
                               const std::string& workDir, clsXMLViewer& engine,
                               std::optional<std::string_view> content = std::nullopt,
                               bool* made = nullptr, FileList* copies = nullptr);

// Reads the files in order; a file whose content the caller already holds in memory (loaded,
// by position) is not parsed again. What keepWhatWasRead returns.
bool readFileList(clsXMLViewer& engine, const FileList& files,
                  std::vector<std::unique_ptr<xml::Document>> loaded);

}  // namespace ostrel::driver_detail

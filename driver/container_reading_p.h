#pragma once
// The check driver's two ways of reading a file that may be a container: loaded as a tree and
// unpacked into work files that are then read, or read as a stream whose members are written
// to the same work files and read from the same events. For the driver and its tests.

#include "driver/mdlProgUtils.h"

#include <memory>
#include <string>
#include <string_view>

namespace ostrel::xml {
class SchemaFolder;
}

namespace ostrel::driver_detail {

// The declaration of a member's work file, as the saver writes it.
inline constexpr std::string_view kMemberDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The name of the n-th member's work file (n from 1; ".XML" to be added) in a body named body.
inline std::string memberFileName(std::string_view body, std::size_t n) {
  return std::string(body) + "_" + std::to_string(n);
}

// A document of the list that was not read leaves a document unchecked: that must show in the
// summary. True when the engine holds a document tree.
bool keepWhatWasRead(clsXMLViewer& engine, bool allRead) noexcept;

// The check's usual way: the file loaded as a tree; a container unpacked into its members' work
// files, a plain document copied; then each work file read. True when the engine holds a
// document tree afterwards. Written receives the files written into the work folder.
bool readLoadedDocument(clsXMLViewer& engine, const std::string& file, const std::string& workDir,
                        FileList& written);

// The members of a container, recorded from its content by recordContainer.
struct ContainerRecording;

// Records the members of a container from its file's content, in one pass, and does nothing
// else: no schema is read, no file written (but see workDir), nothing shown. Null for content that
// is not a container with members, that is not well-formed, or that holds what this reading does
// not take (a document type, a member that is not an element, names it cannot write as they are
// ...): the usual way reads such a file. With envelopeSchemas, the envelope is validated in the
// same pass against its root's schema there (when there is one), the members' content left to
// their own validation. With workDir, the members' work files but the first are written there
// ahead, beside the recording, for readRecordedContainer; those of a recording that is null or
// not read are removed again (when it is freed).
std::shared_ptr<ContainerRecording> recordContainer(
    std::string_view content, const std::string& file,
    const xml::SchemaFolder* envelopeSchemas = nullptr, const std::string* workDir = nullptr);
// The qualified name of the recorded container's root.
const std::string& recordedRootName(const ContainerRecording& recording);
// Reads a recorded container as the usual way reads it: each member's schema read, its work
// file written (the same file, name and text as unpacking writes) and its document read from
// the recording, so that the results, rows and messages are those of the usual way; the
// recording is used up; the envelope's findings follow the members' rows. What
// readLoadedDocument would return.
bool readRecordedContainer(clsXMLViewer& engine, ContainerRecording& recording,
                           const std::string& workDir, FileList& written);

}  // namespace ostrel::driver_detail

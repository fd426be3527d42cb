#pragma once
// The check driver's two ways of reading a file that may be a container: loaded as a tree and
// unpacked into work files that are then read, or read as a stream whose members are written
// to the same work files and read from the same events. For the driver and its tests.

#include "driver/mdlProgUtils.h"

#include <string>

namespace ostrel::driver_detail {

// A document of the list that was not read leaves a document unchecked: that must show in the
// summary. True when the engine holds a document tree.
bool keepWhatWasRead(clsXMLViewer& engine, bool allRead) noexcept;

// The usual way: the file loaded as a tree; a container unpacked into its members' work files,
// a plain document copied; then each work file read. True when the engine holds a document
// tree afterwards. Written receives the files written into the work folder.
bool readLoadedDocument(clsXMLViewer& engine, const std::string& file, const std::string& workDir,
                        FileList& written);

enum class StreamedContainer { Read, NotTaken };
// A container read in one pass: each member cut out of the stream, its schema read, its work
// file written (the same file, name and text as unpacking writes) and its document read from
// the same events, so that the results, rows and messages are those of the usual way. With
// Read, loaded tells what readLoadedDocument would have returned. NotTaken, for a file that is
// not a container with members, that is not well-formed, or that holds what this reading does
// not take (a document type, a member that is not an element, names it cannot write as they
// are ...): nothing has happened then, and the usual way reads the file.
StreamedContainer readContainerStreamed(clsXMLViewer& engine, const std::string& file,
                                        const std::string& workDir, FileList& written,
                                        bool& loaded);

}  // namespace ostrel::driver_detail

// The one reading of a document file, for the check and for the display: a plain document read
// in one pass straight from its content; a container that the stream can record read from its
// recording; anything else loaded as a tree, then unpacked into its members' work files or
// copied, and read.

#include "driver/document_reading_p.h"

#include "driver/container_names.h"
#include "driver/container_reading_p.h"
#include "engine/clsXMLViewer.h"
#include "platform/fs/file_copy.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "platform/xml/event_validator.h"
#include "platform/xml/read_ahead.h"
#include "platform/xml/schema_folder.h"
#include "platform/xml/stream_reader.h"
#include "services/paths.h"
#include "services/xml_document_services.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace ostrel {

// A document of the list that was not read (a member that could not be written, or a reading
// cut short) leaves a document unchecked: that must show in the summary.
bool driver_detail::keepWhatWasRead(clsXMLViewer& engine, bool allRead) noexcept {
  if (!allRead && engine.ctnXMLTree) engine.noteDocumentNotRead();
  return engine.ctnXMLTree != nullptr;
}

std::string driver_detail::copySingleDocNamed(const std::string& sourceFile,
                                              const std::string& rootName,
                                              const std::string& workDir, clsXMLViewer& engine,
                                              std::optional<std::string_view> content, bool* made,
                                              FileList* copies) {
  engine.ReadXSD(engine.ctnXSDTree, rootName, true);
  std::string target = workDir + rootName + "_0";
  // A failed copy is not reported here: reading the missing file reports it.
  const int err =
      content ? fs::writeWholeFile(target, *content) : fs::copyFileContent(sourceFile, target);
  if (made) *made = err == 0;
  if (copies) {
    const auto listed = std::find(copies->begin(), copies->end(), target);
    if (err == 0 && listed == copies->end()) {
      copies->push_back(target);
    } else if (err != 0 && listed != copies->end()) {
      (void)::unlink(target.c_str());
      copies->erase(listed);
    }
  }
  return target;
}

bool driver_detail::readFileList(clsXMLViewer& engine, const FileList& files,
                                 std::vector<std::unique_ptr<xml::Document>> loaded) {
  bool allRead = true;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!engine.ReadXML(files[i], i < loaded.size() ? std::move(loaded[i]) : nullptr))
      allRead = false;
  return keepWhatWasRead(engine, allRead);
}

namespace driver_detail {
namespace {

using Record = clsXMLViewer::DirectReadHooks::Record;

// Whether the content may hold container members ("ContainerDoc" children of the root): such a
// document is not read in one pass. Content in an encoding that is not a superset of ASCII is
// not searched and counts as a possible container as well.
bool mayBeContainer(std::string_view content) {
  const std::size_t start = content.find_first_not_of(" \t\r\n");
  // "<" followed by a NUL byte is UTF-16 without a byte order mark.
  const bool asciiStart =
      start != std::string_view::npos &&
      ((content[start] == '<' && content.substr(start + 1, 1) != std::string_view("\0", 1)) ||
       content.compare(0, 3, "\xEF\xBB\xBF") == 0);
  // (find jumps with memchr from one "C" to the next: faster than memmem on large content.)
  return !asciiStart || content.find(kContainerDoc) != std::string_view::npos;
}

// The display's work copy of a plain document: the file copied as workDir + its file name (the
// save-back writes the edits into it), then its schema read.
Record displayCopy(clsXMLViewer& engine, const std::string& file, const std::string& rootName,
                   const std::string& workDir) {
  Record record;
  record.file = workDir + GetFileName(file);
  std::error_code ec;
  record.made = std::filesystem::copy_file(file, record.file,
                                           std::filesystem::copy_options::overwrite_existing, ec);
  engine.ReadXSD(engine.ctnXSDTree, rootName, true);
  return record;
}

// How the direct reading of a plain document went.
enum class PlainRead { Read, NeedsTree };

// A plain document is read straight from its content, in one pass. NeedsTree when the document
// needs the usual way: a possible container, a document the direct reading cannot take, a
// work copy that could not be made, or a file that cannot be read (loading it reports why).
// The usual way loads the document before it reads the schema: a document that turns out not
// to load here has shown nothing, and its schema is as if it had not been read; the messages
// of a reading that completes are shown when it has.
// A possible container's content goes to possibleContainer (while it is held), and the
// document to the usual way.
PlainRead readPlainDocument(clsXMLViewer& engine, const std::string& file,
                            const std::string& workDir, ReadingFor purpose, FileList& copies,
                            const std::function<void(std::string_view)>& possibleContainer) {
  std::optional<clsXMLViewer::SchemaState> before;
  // The check's work copy is written from the content read for the stream, while that is held.
  std::optional<std::string_view> content;
  clsXMLViewer::DirectReadHooks hooks;
  hooks.admits = [&](std::string_view bytes) {
    if (bytes.size() <= xml::kContentKeptWhileRead) content = bytes;
    if (!mayBeContainer(bytes)) return true;
    possibleContainer(bytes);
    return false;
  };
  hooks.recordAs = [&](const std::string& rootName) {
    before = engine.saveSchemas();
    if (purpose == ReadingFor::Check) {
      Record record;
      record.file =
          copySingleDocNamed(file, rootName, workDir, engine, content, &record.made, &copies);
      return record;
    }
    return displayCopy(engine, file, rootName, workDir);
  };
  ui::RecordingPrompter held;
  clsXMLViewer::DirectRead result;
  {
    ui::ScopedPrompter scope(held);
    result = engine.readXmlDirect(file, hooks);
  }
  if (result == clsXMLViewer::DirectRead::Read) {
    for (const ui::Message& message : held.messages()) ui::prompter().show(message);
    return PlainRead::Read;
  }
  if (before) engine.restoreSchemas(std::move(*before));
  return PlainRead::NeedsTree;
}

// The usual way: the file loaded as a tree; a container unpacked into its members' work files,
// a plain document copied; then each work file read. Written receives the files written into
// the work folder.
FileRead readAsTree(clsXMLViewer& engine, const std::string& file, const std::string& workDir,
                    ReadingFor purpose, ContainerRecognition recognition, FileList& written) {
  FileRead outcome;
  std::unique_ptr<xml::Document> document = LoadXMLFile(file, true);
  if (!document) return outcome;
  outcome.loaded = true;
  const std::string rootName = document->documentElement().nodeName();
  const bool byMembers = recognition == ContainerRecognition::ByMembers;
  outcome.container = byMembers || rootName == kContainerRoot;
  FileList files;
  bool ok = outcome.container && UnpackContainerDoc(*document, workDir, files, &engine) > 0;
  // By its members, a container is one only when it has some.
  if (byMembers) outcome.container = ok;
  // A plain document's work file is a copy of the file just loaded: the engine takes the loaded
  // document rather than parsing the copy a second time. A copy that could not be made is read
  // all the same by the display, which reports it; the display reads a container without
  // members from its copy.
  std::vector<std::unique_ptr<xml::Document>> loaded;
  if (!ok && purpose == ReadingFor::Check) {
    ok = CopySingleDoc(file, *document, workDir, files, &engine) > 0;
    loaded.push_back(std::move(document));
  } else if (!ok) {
    const Record copy = displayCopy(engine, file, rootName, workDir);
    files = {copy.file};
    if (copy.made && !outcome.container) loaded.push_back(std::move(document));
    ok = true;
  }
  for (const std::string& path : files)
    if (!path.empty()) written.push_back(path);
  // A container's envelope is validated from its tree, its findings kept for after the rows of
  // its members; those are in their work files now: its own tree is not needed while they are
  // read.
  std::vector<xml::ValidationFinding> envelope;
  if (document && ok && outcome.container && engine.exactCheck())
    if (const xml::CompiledSchema* schema = engine.validationSchemas().schema(rootName))
      envelope = xml::validateTree(*schema, document->documentElement());
  document.reset();
  engine.EraseXMLTree();
  // A display shows what was read of files that it reads from disk when the reading breaks off.
  if (purpose == ReadingFor::Display && loaded.empty())
    outcome.read = ReadXMLFileList(engine, files);
  else
    outcome.read = ok && readFileList(engine, files, std::move(loaded));
  engine.recordEnvelopeFindings(rootName, envelope);
  return outcome;
}

}  // namespace

FileRead readDocumentFile(clsXMLViewer& engine, const std::string& file, const std::string& workDir,
                          ReadingFor purpose, ContainerRecognition recognition, FileList& written,
                          FileList& copies) {
  // A container is recorded from the content read for the direct reading, in the same pass.
  std::shared_ptr<ContainerRecording> container;
  // The envelope of a container is validated as it is recorded, when the check is exact.
  const xml::SchemaFolder* schemas = engine.exactCheck() ? &engine.validationSchemas() : nullptr;
  auto record = [&](std::string_view content) {
    container = recordContainer(content, file, schemas, &workDir);
  };
  if (readPlainDocument(engine, file, workDir, purpose, copies, record) == PlainRead::Read)
    return FileRead{true, engine.ctnXMLTree != nullptr, false};
  // The usual way works in a folder that holds only what it writes itself; the display's copy
  // of a plain document is written over there.
  for (const std::string& copy : copies) (void)::unlink(copy.c_str());
  copies.clear();
  // A recorded container is read from its recording; anything else loaded as a tree.
  if (container && (recognition == ContainerRecognition::ByMembers ||
                    recordedRootName(*container) == kContainerRoot))
    return FileRead{true, readRecordedContainer(engine, *container, workDir, written), true};
  container.reset();  // with the files it wrote ahead
  return readAsTree(engine, file, workDir, purpose, recognition, written);
}

bool readLoadedDocument(clsXMLViewer& engine, const std::string& file, const std::string& workDir,
                        FileList& written) {
  return readAsTree(engine, file, workDir, ReadingFor::Check, ContainerRecognition::ByMembers,
                    written)
      .read;
}

}  // namespace driver_detail

BatchReadAhead::BatchReadAhead(clsXMLViewer& engine, const FileList& files, Source source) noexcept
    : m_engine(engine), m_files(files), m_source(std::move(source)) {
  try {
    // The schemas chosen as the engine's reading chooses them; containers are left to it.
    auto plain = [](std::string_view content) { return !driver_detail::mayBeContainer(content); };
    m_taken.resize(xml::ReadAhead::kFilesAhead);
    m_ahead = std::make_unique<xml::ReadAhead>(engine.validationChoice(), plain);
    engine.useReadAhead(m_ahead.get());
  } catch (...) {
    m_ahead.reset();  // each file read by the engine itself
  }
}

BatchReadAhead::~BatchReadAhead() {
  if (m_ahead) m_engine.useReadAhead(nullptr);
}

std::optional<std::size_t> BatchReadAhead::next() {
  if (!m_ahead) return m_source();
  if (m_checking) {
    if (m_taken[m_first].asked) m_ahead->pass();
    m_takenBytes -= m_taken[m_first].bytes;
    m_first = (m_first + 1) % m_taken.size();
    --m_count;
    m_checking = false;
  }
  takeAhead();
  if (m_count == 0) return std::nullopt;
  m_checking = true;
  return m_taken[m_first].file;
}

// Files are taken ahead while those taken are small together: a batch of large documents is
// shared among the workers file by file, as without the read-ahead.
void BatchReadAhead::takeAhead() {
  while (!m_sourceDone && m_count < m_taken.size() &&
         (m_count == 0 || m_takenBytes <= xml::kContentKeptWhileRead)) {
    const std::optional<std::size_t> file = m_source();
    if (!file) {
      m_sourceDone = true;
      break;
    }
    Taken& taken = m_taken[(m_first + m_count) % m_taken.size()];
    taken.file = *file;
    taken.bytes = 0;
    taken.asked = false;
    if (*file < m_files.size()) {
      std::error_code ec;
      const std::uintmax_t size = std::filesystem::file_size(m_files[*file], ec);
      taken.bytes = ec ? 0 : static_cast<std::size_t>(size);
      taken.asked = m_ahead->add(m_files[*file]);
    }
    m_takenBytes += taken.bytes;
    ++m_count;
  }
}

DisplayedFile openForDisplay(clsXMLViewer& engine, const std::string& file,
                             const std::string& sWorkDir,
                             ContainerRecognition recognition) noexcept {
  DisplayedFile displayed;
  try {
    displayed.stamp = fileStamp(file);
    engine.EraseXMLTree();
    FileList written;
    FileList copies;
    const driver_detail::FileRead read = driver_detail::readDocumentFile(
        engine, file, sWorkDir, driver_detail::ReadingFor::Display, recognition, written, copies);
    displayed.loaded = read.loaded;
    displayed.container = read.container;
  } catch (const std::exception& e) {
    displayed.failure = e.what();
  } catch (...) {
    displayed.failure = std::string();
  }
  return displayed;
}

}  // namespace ostrel

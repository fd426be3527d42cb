#include "driver/mdlProgUtils.h"

#include "driver/container_reading_p.h"
#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file_copy.h"
#include "platform/fs/file_reading.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "platform/xml/element_spans.h"
#include "platform/xml/stream_reader.h"
#include "services/file_services.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/xml_document_services.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include <unistd.h>

#include <sys/stat.h>

namespace ostrel {

// A document of the list that was not read (a member that could not be written, or a reading
// cut short) leaves a document unchecked: that must show in the summary.
bool driver_detail::keepWhatWasRead(clsXMLViewer& engine, bool allRead) noexcept {
  if (!allRead && engine.ctnXMLTree) engine.noteDocumentNotRead();
  return engine.ctnXMLTree != nullptr;
}

namespace {

using driver_detail::keepWhatWasRead;

constexpr const char* kMembersPath = "ContainerDoc/DocBody";

// The "DocBody" elements that hold exactly one child node, in document order: the members that
// UnpackContainerDoc writes out, the n-th of them as DocBody_n.XML.
std::vector<xml::Node> unpackableBodies(const xml::Document& document) {
  std::vector<xml::Node> bodies;
  xml::Node root = document.documentElement();
  if (!root) return bodies;
  for (const xml::Node& body : root.selectNodes(kMembersPath))
    if (body.childNodesWithoutBlankText().size() == 1) bodies.push_back(body);
  return bodies;
}

bool isUtf8(std::string_view bytes) {
  std::string encoding = xml::declaredEncoding(bytes);
  std::transform(encoding.begin(), encoding.end(), encoding.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return encoding == "utf-8" || encoding == "utf8";
}

bool isBelow(const xml::Node& node, const xml::Node& ancestor) {
  for (xml::Node up = node.parentNode(); up; up = up.parentNode())
    if (up == ancestor) return true;
  return false;
}

// Finds the places in the bytes of elements of the tree, given in document order, in one walk
// of the tree beside its spans; the positions are followed only where the element counts agree,
// and an element below a place where they do not has no place.
class SpanFinder {
public:
  SpanFinder(const std::vector<xml::ElementSpan>& spans, const std::vector<xml::Node>& targets)
      : m_spans(spans), m_targets(targets), m_found(targets.size()) {}

  std::vector<std::optional<xml::ElementSpan>> run(const xml::Node& root) {
    if (!m_spans.empty()) visit(root, 0);
    return std::move(m_found);
  }

private:
  void visit(const xml::Node& element, std::size_t span) {
    if (m_next < m_targets.size() && element == m_targets[m_next])
      m_found[m_next++] = m_spans[span];
    if (m_next == m_targets.size()) return;
    std::vector<xml::Node> children;
    for (xml::Node child = element.firstChild(); child; child = child.nextSibling())
      if (child.nodeType() == xml::NodeType::Element) children.push_back(child);
    if (children.size() != m_spans[span].children.size()) {
      while (m_next < m_targets.size() && isBelow(m_targets[m_next], element)) ++m_next;
      return;
    }
    for (std::size_t i = 0; i < children.size() && m_next < m_targets.size(); ++i)
      visit(children[i], m_spans[span].children[i]);
  }

  const std::vector<xml::ElementSpan>& m_spans;
  const std::vector<xml::Node>& m_targets;
  std::vector<std::optional<xml::ElementSpan>> m_found;
  std::size_t m_next = 0;
};

// The members of the bodies, the only non-blank child node of each.
std::vector<xml::Node> bodyMembers(const std::vector<xml::Node>& bodies) {
  std::vector<xml::Node> members;
  members.reserve(bodies.size());
  for (const xml::Node& body : bodies) members.push_back(body.childNodesWithoutBlankText().front());
  return members;
}

// The places in a UTF-8 container's bytes of its members, which are in document order; none
// for a member that is not an element or whose place is not known.
std::vector<std::optional<xml::ElementSpan>> memberSpans(const xml::Document& container,
                                                         const std::vector<xml::Node>& members) {
  std::vector<std::optional<xml::ElementSpan>> places(members.size());
  const std::string_view source = container.sourceBytes();
  if (source.empty() || !isUtf8(source)) return places;
  const std::optional<std::vector<xml::ElementSpan>> spans = xml::scanElementSpans(source);
  if (!spans) return places;
  std::vector<xml::Node> elements;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].nodeType() != xml::NodeType::Element) continue;
    elements.push_back(members[i]);
    positions.push_back(i);
  }
  std::vector<std::optional<xml::ElementSpan>> found =
      SpanFinder(*spans, elements).run(container.documentElement());
  for (std::size_t i = 0; i < positions.size(); ++i) places[positions[i]] = std::move(found[i]);
  return places;
}

// A member as its work file holds it: its own bytes in a UTF-8 container (at span) when they
// stand on their own as the same element (every prefix it uses declared in it), else its
// serialised form.
std::string memberText(const xml::Document& container, const xml::Node& member,
                       const std::optional<xml::ElementSpan>& span) {
  std::string serialised = member.xml();
  if (!span) return serialised;
  std::string own(container.sourceBytes().substr(span->begin, span->end - span->begin));
  // Bytes that are the serialised form already need no second reading.
  if (own == serialised) return own;
  xml::Document alone;
  if (!alone.loadContent(own, std::string(), xml::BlankText::Keep) ||
      alone.documentElement().xml() != serialised)
    return serialised;
  return own;
}

// A member's work file. A container loaded with its blank text keeps it in the member's file
// too, byte for byte as the DOM's save would write it with a "UTF-8" declaration.
std::string saveMemberFile(const xml::Document& container, const xml::Node& member,
                           const std::optional<xml::ElementSpan>& span, const std::string& workDir,
                           const std::string& name) {
  if (!container.keepsBlankText()) return SaveXMLFragment(member.xml(), workDir, name, false);
  const std::string path = workDir + name + ".XML";
  (void)fs::writeFileAtomically(path, std::string(driver_detail::kMemberDeclaration) +
                                          memberText(container, member, span) + "\n");
  return path;
}

bool endsWithXmlExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".xml";
}

// The member number of a work file named <bodyName>_<n>.<xml in any case>; 0 when the name
// has another form.
std::size_t memberNumber(const std::string& fileName, const std::string& bodyName) {
  if (!endsWithXmlExtension(fileName)) return 0;
  std::string stem = fileName.substr(0, fileName.size() - 4);
  if (stem.size() <= bodyName.size() + 1 || stem.compare(0, bodyName.size(), bodyName) != 0 ||
      stem[bodyName.size()] != '_')
    return 0;
  std::string digits = stem.substr(bodyName.size() + 1);
  if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
  for (char c : digits)
    if (c < '0' || c > '9') return 0;
  return static_cast<std::size_t>(std::stoul(digits));
}

// The regular files directly in a folder, sorted by name.
std::vector<std::filesystem::path> folderFiles(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_regular_file(typeEc)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Reads the files in order; a file whose content the caller already holds in memory is not
// parsed again.
bool readFileList(clsXMLViewer& engine, const FileList& files,
                  std::vector<std::unique_ptr<xml::Document>> loaded) {
  bool allRead = true;
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!engine.ReadXML(files[i], i < loaded.size() ? std::move(loaded[i]) : nullptr))
      allRead = false;
  return keepWhatWasRead(engine, allRead);
}

// The status receivers of the hosts do not throw (the public object's own one swallows what
// its host's handler throws).
void notify(const StatusSink& sink, const std::string& text) {
  if (sink) sink(text);
}

// The work folders a batch keeps from one check to the next (WorkFolderAfterCheck::Kept), by
// engine: the folder, the files its last check wrote, and the work copies of plain documents
// that its checks made. Those copies stay in the folder for later checks to write over: a batch
// of documents of a few kinds writes the same few files again and again, which costs much less
// than making and removing a file for each check.
class KeptFolders {
public:
  // No more copies than this stay in a folder: beyond it, they all go.
  static constexpr std::size_t kMaxCopies = 16;

  // The engine's kept folder, with the files of the last check removed and the copies kept
  // (given in copies); false when there is none (or it is gone): the folder is then prepared
  // the usual way.
  bool reuse(const std::string& tag, std::string& workDir, FileList& copies) {
    std::optional<Entry> taken = take(tag);
    if (!taken) return false;
    Entry& entry = *taken;
    bool removed = false;  // a file removed shows that the folder is still there
    auto remove = [&removed](const FileList& files) {
      for (const std::string& file : files) {
        if (::unlink(file.c_str()) == 0) {
          removed = true;
        } else if (errno != ENOENT) {
          return false;
        }
      }
      return true;
    };
    if (!remove(entry.files)) return false;
    if (entry.copies.size() > kMaxCopies) {
      if (!remove(entry.copies)) return false;
      entry.copies.clear();
    }
    if (!removed && ::access(entry.workDir.c_str(), W_OK | X_OK) != 0) return false;
    workDir = std::move(entry.workDir);
    copies = std::move(entry.copies);
    return true;
  }
  void keep(const std::string& tag, const std::string& workDir, FileList files, FileList copies) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[tag] = Entry{workDir, std::move(files), std::move(copies)};
  }
  void forget(const std::string& tag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(tag);
  }
  // Removes the engine's kept folder with the files its checks wrote, without listing it; false
  // when there is none, or when something else is left in it.
  bool remove(const std::string& tag) {
    std::optional<Entry> entry = take(tag);
    if (!entry) return false;
    for (const FileList* files : {&entry->files, &entry->copies})
      for (const std::string& file : *files) (void)::unlink(file.c_str());
    return ::rmdir(entry->workDir.c_str()) == 0;
  }

private:
  struct Entry {
    std::string workDir;
    FileList files;
    FileList copies;
  };
  // The engine's entry, no longer kept; none when there is none.
  std::optional<Entry> take(const std::string& tag) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_entries.find(tag);
    if (found == m_entries.end()) return std::nullopt;
    Entry entry = std::move(found->second);
    m_entries.erase(found);
    return entry;
  }
  std::mutex m_mutex;
  std::unordered_map<std::string, Entry> m_entries;
};

KeptFolders& keptFolders() {
  static KeptFolders* folders = new KeptFolders();  // used until the process ends
  return *folders;
}

// The engine's own subfolder of the work folder, so that engines never share work files.
bool prepareWorkDir(const clsXMLViewer& engine, std::string& workDir) {
  if (!CreateWorkDir(engine.workDirTag(), false, workDir, "")) return false;
  ClearDirFiles(workDir);
  return true;
}

int16_t unpackContainerDoc(xml::Document& document, const std::string& workDir, FileList& files,
                           clsXMLViewer* engine) {
  int16_t n = 0;
  xml::Node root = document.documentElement();
  if (!root) return 0;
  const std::vector<xml::Node> bodies = unpackableBodies(document);
  const std::vector<xml::Node> members = bodyMembers(bodies);
  // A member keeps its own bytes only from a container loaded with its blank text.
  const std::vector<std::optional<xml::ElementSpan>> places =
      document.keepsBlankText() ? memberSpans(document, members)
                                : std::vector<std::optional<xml::ElementSpan>>(members.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const xml::Node& member = members[i];
    if (engine) engine->ReadXSD(engine->ctnXSDTree, member.nodeName(), true);
    // A member whose file could not be written is listed all the same: reading it reports it.
    files.push_back(saveMemberFile(document, member, places[i], workDir,
                                   driver_detail::memberFileName(bodies[i].nodeName(), n + 1)));
    ++n;
  }
  return n;
}

}  // namespace

bool PrepareWorkDir(const clsXMLViewer& engine, std::string& sWorkDir) noexcept {
  try {
    return prepareWorkDir(engine, sWorkDir);
  } catch (...) {
    return false;
  }
}

int16_t UnpackContainerDoc(xml::Document& document, const std::string& sWorkDir, FileList& files,
                           clsXMLViewer* engine) noexcept {
  files.clear();
  try {
    return unpackContainerDoc(document, sWorkDir, files, engine);
  } catch (...) {
    // What was written so far stays listed.
    return static_cast<int16_t>(files.size());
  }
}

namespace {

// The work copy of a plain document as <root name>_0, its schema read by the engine first;
// written from the content when the caller holds it, else copied by the system. made tells
// whether the copy was made. copies (when given) lists the copies in the folder, which are
// written over: the new one joins them, and one that could not be written again goes, so that
// no older content stands for it.
std::string copySingleDocNamed(const std::string& sourceFile, const std::string& rootName,
                               const std::string& workDir, clsXMLViewer& engine,
                               std::optional<std::string_view> content = std::nullopt,
                               bool* made = nullptr, FileList* copies = nullptr) {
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

// Whether the content may hold container members ("ContainerDoc" children of the root): such a
// document is loaded as a tree and unpacked. Content in an encoding that is not a superset of
// ASCII is not searched and counts as a possible container as well.
bool mayBeContainer(std::string_view content) {
  const std::size_t start = content.find_first_not_of(" \t\r\n");
  // "<" followed by a NUL byte is UTF-16 without a byte order mark.
  const bool asciiStart =
      start != std::string_view::npos &&
      ((content[start] == '<' && content.substr(start + 1, 1) != std::string_view("\0", 1)) ||
       content.compare(0, 3, "\xEF\xBB\xBF") == 0);
  constexpr std::string_view kMarker = "ContainerDoc";
  // (find jumps with memchr from one "C" to the next: faster than memmem on large content.)
  return !asciiStart || content.find(kMarker) != std::string_view::npos;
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
                            const std::string& workDir, FileList& copies,
                            const std::function<void(std::string_view)>& possibleContainer) {
  std::optional<clsXMLViewer::SchemaState> before;
  // The work copy is written from the content read for the stream, while that is held.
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
    clsXMLViewer::DirectReadHooks::Record record;
    record.file =
        copySingleDocNamed(file, rootName, workDir, engine, content, &record.made, &copies);
    return record;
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

}  // namespace

int16_t CopySingleDoc(const std::string& sourceFile, xml::Document& document,
                      const std::string& sWorkDir, FileList& files, clsXMLViewer* engine) noexcept {
  files.clear();
  try {
    if (engine) {
      files.push_back(
          copySingleDocNamed(sourceFile, document.documentElement().nodeName(), sWorkDir, *engine));
      return 1;
    }
  } catch (...) {
    files.clear();
  }
  files.emplace_back();
  return 0;
}

bool ReadXMLFileList(clsXMLViewer& engine, const FileList& files) noexcept {
  try {
    return readFileList(engine, files, std::vector<std::unique_ptr<xml::Document>>{});
  } catch (...) {
    // The files read so far stay in the tree.
    return keepWhatWasRead(engine, false);
  }
}

bool GetCheckResultSummary(const clsXMLViewer& engine, std::string& sSummary,
                           uint32_t& color) noexcept {
  constexpr uint32_t kBlue = 0xFF0000;
  constexpr uint32_t kRed = 0x0000FF;
  if (!engine.CheckResult_Bool()) {
    sSummary = "Обнаружены ошибки.";
    color = kRed;
    return false;
  }
  if (!engine.CheckResultIsValidForAllDocs()) {
    sSummary = "Не все документы были проверены.";
    color = kRed;
    return false;
  }
  sSummary = "Ошибок не обнаружено.";
  color = kBlue;
  return true;
}

namespace {

// Each work file DocBody_n.XML goes back into the n-th unpacked "DocBody", in place of the
// member taken from it; the rest of the container stays as it was. putBack tells whether one
// was put back, as far as it went.
void packMembers(xml::Document& container, const std::string& workDir, bool& putBack) {
  std::vector<xml::Node> bodies = unpackableBodies(container);
  for (const std::filesystem::path& path : folderFiles(workDir)) {
    if (bodies.empty()) break;
    std::size_t n = memberNumber(path.filename().string(), bodies.front().nodeName());
    if (n == 0 || n > bodies.size()) continue;
    xml::Document member;
    if (!member.load(path.string(),
                     container.keepsBlankText() ? xml::BlankText::Keep : xml::BlankText::Drop))
      continue;
    xml::Node memberRoot = member.documentElement();
    if (!memberRoot || memberRoot.childNodesWithoutBlankText().empty()) continue;
    xml::Node body = bodies[n - 1];
    xml::Node previous = body.childNodesWithoutBlankText().front();
    xml::Node inserted = body.insertBefore(memberRoot, previous);
    if (!inserted) continue;
    if (previous) body.removeChild(previous);
    putBack = true;
  }
}

}  // namespace

bool PackContainerDoc(xml::Document& container, const std::string& sWorkDir) noexcept {
  if (sWorkDir.empty()) return false;
  bool putBack = false;
  try {
    packMembers(container, sWorkDir, putBack);
    ClearDirFiles(sWorkDir);
  } catch (...) {
    // The members put back so far stay.
  }
  return putBack;
}

bool ReadXMLFiles(clsXMLViewer& engine, const FileList& files) noexcept {
  try {
    engine.EraseXMLTree();
    return readFileList(engine, files, std::vector<std::unique_ptr<xml::Document>>{});
  } catch (...) {
    return keepWhatWasRead(engine, false);
  }
}

bool driver_detail::readLoadedDocument(clsXMLViewer& engine, const std::string& file,
                                       const std::string& workDir, FileList& written) {
  std::unique_ptr<xml::Document> document = LoadXMLFile(file, true);
  if (!document) return false;
  FileList files;
  // A plain document's work file is a byte copy of the file just loaded: its content is read
  // from that document rather than parsed a second time.
  std::vector<std::unique_ptr<xml::Document>> loaded;
  bool ok = UnpackContainerDoc(*document, workDir, files, &engine) > 0;
  if (!ok) {
    ok = CopySingleDoc(file, *document, workDir, files, &engine) > 0;
    loaded.push_back(std::move(document));
  }
  for (const std::string& path : files)
    if (!path.empty()) written.push_back(path);
  // A container's members are in their work files now: its own tree is not needed while they
  // are read.
  document.reset();
  engine.EraseXMLTree();
  return ok && readFileList(engine, files, std::move(loaded));
}

namespace {

// What a check does around its work, on every path: the wait cursor and the status text while
// it runs, and the work folder gone afterwards (unless it is to be kept).
class CheckScope {
public:
  CheckScope(const clsXMLViewer& engine, const StatusSink& notifyStatus,
             const std::string& sXMLFile, WorkFolderAfterCheck after)
      : m_engine(engine), m_notifyStatus(notifyStatus), m_after(after) {
    SetWaitCursor();
    notify(m_notifyStatus, "Проверка файла " + sXMLFile + " ...");
  }
  ~CheckScope() {
    try {
      if (m_after == WorkFolderAfterCheck::Removed) RemoveDirIfSet(workDir);
      // A kept folder holds the files this check wrote, for the next check to remove; one
      // whose check did not end (an exception) is prepared the usual way next time.
      if (m_after == WorkFolderAfterCheck::Kept && finished && !workDir.empty())
        keptFolders().keep(m_engine.workDirTag(), workDir, std::move(written), std::move(copies));
      notify(m_notifyStatus, "");
    } catch (...) {
      // Leaving a work folder behind is not worth more than the check.
    }
    ResetWaitCursor();
  }
  CheckScope(const CheckScope&) = delete;
  CheckScope& operator=(const CheckScope&) = delete;

  std::string workDir;
  FileList written;  // the files the check wrote into the work folder, but for the copies
  // The work copies of plain documents in the folder, this check's and those of earlier checks
  // of a batch, which later checks write over.
  FileList copies;
  bool finished = false;

private:
  const clsXMLViewer& m_engine;
  const StatusSink& m_notifyStatus;
  WorkFolderAfterCheck m_after;
};

// The check proper: the work folder prepared, the file read the direct way or the usual one,
// and the result of its summary.
bool checkFile(clsXMLViewer& engine, const std::string& file, CheckScope& scope,
               WorkFolderAfterCheck after, bool& bCheckResult) {
  std::string& workDir = scope.workDir;
  // A batch's engine empties the folder its previous check kept of what that check wrote, the
  // work copies of plain documents aside.
  const bool reused = after == WorkFolderAfterCheck::Kept &&
                      keptFolders().reuse(engine.workDirTag(), workDir, scope.copies);
  if (!reused && !prepareWorkDir(engine, workDir)) return false;
  bool ok = false;
  // A container is recorded from the content read for the direct reading, in the same pass.
  std::shared_ptr<driver_detail::ContainerRecording> container;
  auto record = [&](std::string_view content) {
    container = driver_detail::recordContainer(content, file);
  };
  switch (readPlainDocument(engine, file, workDir, scope.copies, record)) {
    case PlainRead::Read:
      ok = engine.ctnXMLTree != nullptr;
      break;
    case PlainRead::NeedsTree:
      // The usual way works in a folder that holds only what it writes itself.
      for (const std::string& copy : scope.copies) (void)::unlink(copy.c_str());
      scope.copies.clear();
      // A recorded container is read from its recording; anything else loaded as a tree.
      ok = container
               ? driver_detail::readRecordedContainer(engine, *container, workDir, scope.written)
               : driver_detail::readLoadedDocument(engine, file, workDir, scope.written);
      break;
  }
  if (ok) {
    std::string summary;
    uint32_t color = 0;
    bCheckResult = GetCheckResultSummary(engine, summary, color);
  }
  return ok;
}

}  // namespace

bool CheckXMLFile(clsXMLViewer& engine, const std::string& sXMLFile, bool& bCheckResult,
                  const StatusSink& notifyStatus, WorkFolderAfterCheck after) noexcept {
  bCheckResult = true;
  try {
    engine.EraseXMLTree();
    CheckScope scope(engine, notifyStatus, sXMLFile, after);
    const bool ok = checkFile(engine, sXMLFile, scope, after, bCheckResult);
    scope.finished = true;
    return ok;
  } catch (...) {
    keptFolders().forget(engine.workDirTag());
    // A reading cut short: what was read stays, and its summary shows the gap.
    const bool loaded = keepWhatWasRead(engine, false);
    if (loaded) bCheckResult = false;
    return loaded;
  }
}

void removeWorkDir(const clsXMLViewer& engine) noexcept {
  try {
    if (keptFolders().remove(engine.workDirTag())) return;
    RemoveDirIfSet(GetWorkDirName(engine.workDirTag(), ""));
  } catch (...) {
    // Nothing more can be done about it here.
  }
}

bool CheckResultSummary(const clsXMLViewer& engine, std::string& sSummary,
                        uint32_t& color) noexcept {
  return GetCheckResultSummary(engine, sSummary, color);
}

}  // namespace ostrel

namespace ostrel {

FileStamp fileStamp(const std::string& path) noexcept {
  FileStamp stamp;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return stamp;
  stamp.present = true;
  stamp.size = static_cast<std::uintmax_t>(info.st_size);
  stamp.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                     static_cast<int64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

bool mayOverwrite(const std::string& path, const FileStamp& displayed) noexcept {
  try {
    if (fileStamp(path) == displayed) return true;
    ui::Message question;
    question.text = changedOnDiskQuestion(path);
    question.icon = ui::Icon::Question;
    question.buttons = ui::Buttons::YesNo;
    question.defaultAnswer = ui::Answer::No;
    return ui::prompter().show(question) == ui::Answer::Yes;
  } catch (...) {
    return false;
  }
}

std::string changedOnDiskQuestion(const std::string& path) {
  return "Файл " + path + " был изменён после открытия. Записать изменения поверх него ?";
}

namespace {

// How a container went back into its file byte for byte.
enum class Splice { Written, NothingPutBack, NotPossible, Failed };

// Puts the work copies back into the container's own bytes, each member's bytes replaced by its
// work copy's root element, when the file on disk is what was displayed and everything is in
// UTF-8; the work folder is emptied afterwards. NotPossible leaves everything as it was.
Splice spliceContainer(const xml::Document& displayed, const std::string& file,
                       const std::string& workDir) {
  const std::string_view source = displayed.sourceBytes();
  std::string onDisk;
  if (source.empty() || !isUtf8(source) || fs::readFileBytes(file, onDisk) != 0 || onDisk != source)
    return Splice::NotPossible;
  const std::vector<xml::Node> bodies = unpackableBodies(displayed);
  const std::vector<std::optional<xml::ElementSpan>> places =
      memberSpans(displayed, bodyMembers(bodies));
  std::map<std::size_t, std::pair<xml::ElementSpan, std::string>> members;  // by begin
  for (const std::filesystem::path& path : folderFiles(workDir)) {
    if (bodies.empty()) break;
    const std::size_t n = memberNumber(path.filename().string(), bodies.front().nodeName());
    if (n == 0 || n > bodies.size()) continue;
    std::string bytes;
    xml::Document member;
    if (fs::readFileBytes(path.string(), bytes) != 0 ||
        !member.loadContent(bytes, path.string(), xml::BlankText::Keep))
      continue;
    const xml::Node memberRoot = member.documentElement();
    if (!memberRoot || memberRoot.childNodesWithoutBlankText().empty()) continue;
    const std::optional<std::vector<xml::ElementSpan>> ownSpans = xml::scanElementSpans(bytes);
    const std::optional<xml::ElementSpan>& place = places[n - 1];
    if (!isUtf8(bytes) || !ownSpans || !place) return Splice::NotPossible;
    const xml::ElementSpan& root = ownSpans->front();
    members[place->begin] = {*place, bytes.substr(root.begin, root.end - root.begin)};
  }
  ClearDirFiles(workDir);
  if (members.empty()) return Splice::NothingPutBack;
  std::string out;
  std::size_t at = 0;
  for (const auto& [begin, member] : members) {
    out.append(source.substr(at, begin - at));
    out += member.second;
    at = member.first.end;
  }
  out.append(source.substr(at));
  return fs::writeFileAtomically(file, out) == 0 ? Splice::Written : Splice::Failed;
}

}  // namespace

bool refreshWorkCopies(xml::Document& displayed, const std::string& file,
                       const std::string& sWorkDir) noexcept {
  try {
    FileList files;
    if (displayed.documentElement().nodeName() == "ED_Container" &&
        UnpackContainerDoc(displayed, sWorkDir, files, nullptr) > 0)
      return true;
    return fs::copyFileContent(file, sWorkDir + GetFileName(file)) == 0;
  } catch (...) {
    return false;
  }
}

bool restoreWorkCopies(const clsXMLViewer& engine, const std::string& displayedFile,
                       const std::string& sWorkDir) noexcept {
  try {
    const auto allThere = [&engine] {
      if (!engine.ctnXMLTree) return true;
      for (std::size_t d = 1; d <= engine.ctnXMLTree->Children.count(); ++d) {
        const std::string file = engine.ctnXMLTree->Children.item(d)->textParam(keys::XMLFile);
        std::error_code ec;
        if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
      }
      return true;
    };
    if (allThere()) return true;
    const std::unique_ptr<xml::Document> displayed =
        LoadXMLFile(displayedFile, true, xml::BlankText::Keep);
    return displayed && refreshWorkCopies(*displayed, displayedFile, sWorkDir) && allThere();
  } catch (...) {
    return false;
  }
}

bool writeBackDisplayedFile(xml::Document& displayed, const std::string& file,
                            const std::string& sWorkDir) noexcept {
  try {
    if (displayed.documentElement().nodeName() == "ED_Container") {
      switch (spliceContainer(displayed, file, sWorkDir)) {
        case Splice::Written:
        case Splice::NothingPutBack:
          return true;
        case Splice::Failed:
          return false;
        case Splice::NotPossible:
          break;
      }
      // A container none of whose members could be put back is not written.
      if (!PackContainerDoc(displayed, sWorkDir)) return true;
      return displayed.save(file);
    }
    std::string bytes;
    if (fs::readFileBytes(sWorkDir + GetFileName(file), bytes) != 0) return false;
    return fs::writeFileAtomically(file, bytes) == 0;
  } catch (...) {
    return false;
  }
}

}  // namespace ostrel

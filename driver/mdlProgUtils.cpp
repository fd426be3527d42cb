#include "driver/mdlProgUtils.h"

#include "engine/clsXMLViewer.h"
#include "platform/xml/dom.h"
#include "platform/xml/stream_reader.h"
#include "services/file_services.h"
#include "services/messages.h"
#include "services/xml_document_services.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

namespace ostrel {
namespace {

constexpr const char* kMembersPath = "ContainerDoc/DocBody";

// The "DocBody" elements that hold exactly one child node, in document order: the members that
// UnpackContainerDoc writes out, the n-th of them as DocBody_n.XML.
std::vector<xml::Node> unpackableBodies(const xml::Document& document) {
  std::vector<xml::Node> bodies;
  xml::Node root = document.documentElement();
  if (!root) return bodies;
  for (const xml::Node& body : root.selectNodes(kMembersPath))
    if (body.childCount() == 1) bodies.push_back(body);
  return bodies;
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

// A document of the list that was not read (a member that could not be written, or a reading
// cut short) leaves a document unchecked: that must show in the summary. True when the engine
// holds a document tree.
bool keepWhatWasRead(clsXMLViewer& engine, bool allRead) noexcept {
  if (!allRead && engine.ctnXMLTree) engine.noteDocumentNotRead();
  return engine.ctnXMLTree != nullptr;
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
  for (const xml::Node& body : root.selectNodes(kMembersPath)) {
    if (body.childCount() != 1) continue;
    xml::Node member = body.firstChild();
    if (engine) engine->ReadXSD(engine->ctnXSDTree, member.nodeName(), true);
    // A member whose file could not be written is listed all the same: reading it reports it.
    files.push_back(SaveXMLFragment(member.xml(), workDir,
                                    body.nodeName() + "_" + std::to_string(n + 1), false));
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

// The work copy of a plain document as <root name>_0, its schema read by the engine first.
std::string copySingleDocNamed(const std::string& sourceFile, const std::string& rootName,
                               const std::string& workDir, clsXMLViewer& engine) {
  engine.ReadXSD(engine.ctnXSDTree, rootName, true);
  std::string target = workDir + rootName + "_0";
  std::error_code ec;
  // A failed copy is not reported here: reading the missing file reports it.
  std::filesystem::copy_file(sourceFile, target, std::filesystem::copy_options::overwrite_existing,
                             ec);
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
  return !asciiStart ||
         ::memmem(content.data(), content.size(), kMarker.data(), kMarker.size()) != nullptr;
}

// How the direct reading of a plain document went.
enum class PlainRead { Read, NotFound, NeedsTree };

// A plain document is read straight from its content, in one pass. NeedsTree when the document
// needs the usual way: a possible container, a document the direct reading cannot take, or a
// file that cannot be read (loading it reports why).
PlainRead readPlainDocument(clsXMLViewer& engine, const std::string& file,
                            const std::string& workDir) {
  clsXMLViewer::DirectReadHooks hooks;
  hooks.admits = [](std::string_view content) { return !mayBeContainer(content); };
  hooks.recordAs = [&](const std::string& rootName) {
    return copySingleDocNamed(file, rootName, workDir, engine);
  };
  switch (engine.readXmlDirect(file, hooks)) {
    case clsXMLViewer::DirectRead::Read:
      return PlainRead::Read;
    case clsXMLViewer::DirectRead::FileNotFound:
      return PlainRead::NotFound;
    case clsXMLViewer::DirectRead::NeedsDocument:
      return PlainRead::NeedsTree;
  }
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
    if (!member.load(path.string())) continue;
    xml::Node memberRoot = member.documentElement();
    if (!memberRoot || !memberRoot.hasChildNodes()) continue;
    xml::Node body = bodies[n - 1];
    xml::Node previous = body.firstChild();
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

namespace {

// The usual way: the file loaded as a tree; a container unpacked into its members' work files,
// a plain document copied. True when the engine holds a document tree afterwards.
bool readLoadedDocument(clsXMLViewer& engine, const std::string& file, const std::string& workDir) {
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
  // A container's members are in their work files now: its own tree is not needed while they
  // are read.
  document.reset();
  engine.EraseXMLTree();
  return ok && readFileList(engine, files, std::move(loaded));
}

}  // namespace

namespace {

// What a check does around its work, on every path: the wait cursor and the status text while
// it runs, and the work folder gone afterwards (unless it is to be kept).
class CheckScope {
public:
  CheckScope(const StatusSink& notifyStatus, const std::string& sXMLFile,
             WorkFolderAfterCheck after)
      : m_notifyStatus(notifyStatus), m_after(after) {
    SetWaitCursor();
    notify(m_notifyStatus, "Проверка файла " + sXMLFile + " ...");
  }
  ~CheckScope() {
    try {
      if (m_after == WorkFolderAfterCheck::Removed) RemoveDirIfSet(workDir);
      notify(m_notifyStatus, "");
    } catch (...) {
      // Leaving a work folder behind is not worth more than the check.
    }
    ResetWaitCursor();
  }
  CheckScope(const CheckScope&) = delete;
  CheckScope& operator=(const CheckScope&) = delete;

  std::string workDir;

private:
  const StatusSink& m_notifyStatus;
  WorkFolderAfterCheck m_after;
};

// The check proper: the work folder prepared, the file read the direct way or the usual one,
// and the result of its summary.
bool checkFile(clsXMLViewer& engine, const std::string& file, std::string& workDir,
               bool& bCheckResult) {
  if (!prepareWorkDir(engine, workDir)) return false;
  bool ok = false;
  switch (readPlainDocument(engine, file, workDir)) {
    case PlainRead::Read:
      ok = engine.ctnXMLTree != nullptr;
      break;
    case PlainRead::NotFound:
      ok = false;
      break;
    case PlainRead::NeedsTree:
      ok = readLoadedDocument(engine, file, workDir);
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
    CheckScope scope(notifyStatus, sXMLFile, after);
    return checkFile(engine, sXMLFile, scope.workDir, bCheckResult);
  } catch (...) {
    // A reading cut short: what was read stays, and its summary shows the gap.
    const bool loaded = keepWhatWasRead(engine, false);
    if (loaded) bCheckResult = false;
    return loaded;
  }
}

void removeWorkDir(const clsXMLViewer& engine) noexcept {
  try {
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

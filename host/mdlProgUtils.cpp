#include "host/mdlProgUtils.h"

#include "engine/clsXMLViewer.h"
#include "platform/xml/dom.h"
#include "services/file_services.h"
#include "services/messages.h"
#include "services/xml_document_services.h"

#include <algorithm>
#include <cctype>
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

// Reads the files in order; a file whose content the caller already holds in memory is not
// parsed again.
bool readFileList(clsXMLViewer& engine, const FileList& files,
                  std::vector<std::unique_ptr<xml::Document>> loaded) {
  bool allRead = true;
  try {
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!engine.ReadXML(files[i], i < loaded.size() ? std::move(loaded[i]) : nullptr)) allRead = false;
  } catch (...) {
    // The files read so far stay in the tree.
    allRead = false;
  }
  // A file of the list that was not read (a member that could not be written, say) leaves a
  // document unchecked: that must show in the summary.
  if (!allRead && engine.ctnXMLTree) engine.NoteDocumentNotRead();
  return engine.ctnXMLTree != nullptr;
}

void notify(const StatusSink& sink, const std::string& text) {
  if (!sink) return;
  try {
    sink(text);
  } catch (...) {
    // A failing status receiver is ignored.
  }
}

}  // namespace

bool PrepareWorkDir(const clsXMLViewer& engine, std::string& sWorkDir) {
  try {
    // The engine's own subfolder of the work folder, so that engines never share work files.
    if (!CreateWorkDir(engine.workDirTag(), false, sWorkDir, "")) return false;
    ClearDirFiles(sWorkDir);
    return true;
  } catch (...) {
    return false;
  }
}

int16_t UnpackContainerDoc(xml::Document& document, const std::string& sWorkDir, FileList& files,
                           clsXMLViewer* engine) {
  files.clear();
  int16_t n = 0;
  try {
    xml::Node root = document.documentElement();
    if (!root) return 0;
    for (const xml::Node& body : root.selectNodes(kMembersPath)) {
      if (body.childCount() != 1) continue;
      xml::Node member = body.firstChild();
      if (engine) engine->ReadXSD(engine->ctnXSDTree, member.nodeName(), true);
      // A member whose file could not be written is listed all the same: reading it reports it.
      files.push_back(SaveXMLFragment(member.xml(), sWorkDir,
                                      body.nodeName() + "_" + std::to_string(n + 1), false));
      ++n;
    }
  } catch (...) {
    // What was written so far stays listed.
  }
  return n;
}

int16_t CopySingleDoc(const std::string& sSourceFile, xml::Document& document,
                      const std::string& sWorkDir, FileList& files, clsXMLViewer* engine) {
  files.clear();
  if (!engine) {
    files.emplace_back();
    return 0;
  }
  try {
    std::string rootName = document.documentElement().nodeName();
    engine->ReadXSD(engine->ctnXSDTree, rootName, true);
    std::string target = sWorkDir + rootName + "_0";
    std::error_code ec;
    // A failed copy is not reported here: reading the missing file reports it.
    std::filesystem::copy_file(sSourceFile, target, std::filesystem::copy_options::overwrite_existing,
                               ec);
    files.push_back(target);
    return 1;
  } catch (...) {
    files.clear();
    files.emplace_back();
    return 0;
  }
}

bool ReadXMLFileList(clsXMLViewer& engine, const FileList& files) {
  return readFileList(engine, files, std::vector<std::unique_ptr<xml::Document>>{});
}

bool GetCheckResultSummary(const clsXMLViewer& engine, std::string& sSummary, uint32_t& lColor) {
  constexpr uint32_t kBlue = 0xFF0000;
  constexpr uint32_t kRed = 0x0000FF;
  if (!engine.CheckResult_Bool()) {
    sSummary = "Обнаружены ошибки.";
    lColor = kRed;
    return false;
  }
  if (!engine.CheckResultIsValidForAllDocs()) {
    sSummary = "Не все документы были проверены.";
    lColor = kRed;
    return false;
  }
  sSummary = "Ошибок не обнаружено.";
  lColor = kBlue;
  return true;
}

bool PackContainerDoc(xml::Document& container, const std::string& sWorkDir) {
  if (sWorkDir.empty()) return false;
  bool putBack = false;
  try {
    // Each work file DocBody_n.XML goes back into the n-th unpacked "DocBody", in place of the
    // member taken from it; the rest of the container stays as it was.
    std::vector<xml::Node> bodies = unpackableBodies(container);
    for (const std::filesystem::path& path : folderFiles(sWorkDir)) {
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
  } catch (...) {
    // The members put back so far stay.
  }
  ClearDirFiles(sWorkDir);
  return putBack;
}

bool ReadXMLFiles(clsXMLViewer& engine, const FileList& files) {
  try {
    engine.EraseXMLTree();
    ReadXMLFileList(engine, files);
    return engine.ctnXMLTree != nullptr;
  } catch (...) {
    return false;
  }
}

bool CheckXMLFile(clsXMLViewer& engine, const std::string& sXMLFile, bool& bCheckResult,
                  const StatusSink& notifyStatus) {
  bCheckResult = true;
  SetWaitCursor();
  notify(notifyStatus, "Проверка файла " + sXMLFile + " ...");
  std::string workDir;
  bool ok = false;
  try {
    ok = PrepareWorkDir(engine, workDir);
    std::unique_ptr<xml::Document> document;
    if (ok) {
      document = LoadXMLFile(sXMLFile, true);
      ok = document != nullptr;
    }
    FileList files;
    // A plain document's work file is a byte copy of the file just loaded: its content is
    // read from that document rather than parsed a second time.
    std::vector<std::unique_ptr<xml::Document>> loaded;
    if (ok) {
      ok = UnpackContainerDoc(*document, workDir, files, &engine) > 0;
      if (!ok) {
        ok = CopySingleDoc(sXMLFile, *document, workDir, files, &engine) > 0;
        loaded.push_back(std::move(document));
      }
    }
    // A container's members are in their work files now: its own tree is not needed while
    // they are read.
    document.reset();
    engine.EraseXMLTree();
    if (ok) ok = readFileList(engine, files, std::move(loaded));
    if (ok) {
      std::string summary;
      uint32_t color = 0;
      bCheckResult = GetCheckResultSummary(engine, summary, color);
    }
  } catch (...) {
    ok = false;
  }
  try {
    RemoveDirIfSet(workDir);
  } catch (...) {
  }
  notify(notifyStatus, "");
  ResetWaitCursor();
  return ok;
}

bool CheckResultSummary(const clsXMLViewer& engine, std::string& sSummary, uint32_t& lColor) {
  return GetCheckResultSummary(engine, sSummary, lColor);
}

}  // namespace ostrel

#include "driver/mdlProgUtils.h"

#include "driver/container_members_p.h"
#include "driver/container_reading_p.h"
#include "driver/document_reading_p.h"
#include "driver/work_folders_p.h"
#include "engine/clsXMLViewer.h"
#include "platform/fs/atomic_file.h"
#include "platform/xml/dom.h"
#include "platform/xml/element_spans.h"
#include "services/file_services.h"
#include "services/messages.h"
#include "services/xml_document_services.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

namespace ostrel {

namespace {

using driver_detail::bodyMembers;
using driver_detail::folderFiles;
using driver_detail::keepWhatWasRead;
using driver_detail::keptFolders;
using driver_detail::memberNumber;
using driver_detail::memberSpans;
using driver_detail::readFileList;
using driver_detail::unpackableBodies;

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

// The status receivers of the hosts do not throw (the public object's own one swallows what
// its host's handler throws).
void notify(const StatusSink& sink, const std::string& text) {
  if (sink) sink(text);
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

int16_t CopySingleDoc(const std::string& sourceFile, xml::Document& document,
                      const std::string& sWorkDir, FileList& files, clsXMLViewer* engine) noexcept {
  files.clear();
  try {
    if (engine) {
      files.push_back(driver_detail::copySingleDocNamed(
          sourceFile, document.documentElement().nodeName(), sWorkDir, *engine));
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
  if (!reused && !driver_detail::prepareWorkDir(engine, workDir)) return false;
  const bool ok =
      driver_detail::readDocumentFile(engine, file, workDir, driver_detail::ReadingFor::Check,
                                      ContainerRecognition::ByMembers, scope.written, scope.copies)
          .read;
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

bool CheckResultSummary(const clsXMLViewer& engine, std::string& sSummary,
                        uint32_t& color) noexcept {
  return GetCheckResultSummary(engine, sSummary, color);
}

}  // namespace ostrel

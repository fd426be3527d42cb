#include "driver/save_back.h"

#include "driver/container_members_p.h"
#include "driver/container_names.h"
#include "driver/mdlProgUtils.h"
#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file_copy.h"
#include "platform/fs/file_reading.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "platform/xml/element_spans.h"
#include "services/file_services.h"
#include "services/paths.h"
#include "services/xml_document_services.h"

#include <filesystem>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>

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

using driver_detail::bodyMembers;
using driver_detail::folderFiles;
using driver_detail::isUtf8;
using driver_detail::memberNumber;
using driver_detail::memberSpans;
using driver_detail::unpackableBodies;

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
    if (displayed.documentElement().nodeName() == kContainerRoot &&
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
    if (displayed.documentElement().nodeName() == kContainerRoot) {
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
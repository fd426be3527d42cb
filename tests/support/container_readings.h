#pragma once
// A file read both ways the check driver has for a container: loaded as a tree and unpacked
// (the reference), and streamed. What each way leaves is set down as text, so that a test or a
// fuzz target compares the two: the result, the document tree, the rows, the messages and the
// work files with their bytes.

#include "driver/container_reading_p.h"
#include "engine/clsXMLViewer.h"
#include "platform/fs/file_reading.h"
#include "platform/ui/prompter.h"
#include "services/xml_document_services.h"
#include "tests/support/files.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace ostrel::test_support {

// The file's content recorded and read as the check driver streams a container, its members'
// files written ahead (loaded gets what the reading returns). False when the recording does not
// take the file, or the file cannot be read: nothing has happened then.
inline bool readContainerStreamed(clsXMLViewer& engine, const std::string& file,
                                  const std::string& workDir, FileList& written, bool& loaded) {
  std::string content;
  if (fs::readFileBytes(file, content) != 0) return false;
  std::shared_ptr<driver_detail::ContainerRecording> recording =
      driver_detail::recordContainer(content, file, nullptr, &workDir);
  if (!recording) return false;
  std::string().swap(content);
  loaded = driver_detail::readRecordedContainer(engine, *recording, workDir, written);
  return true;
}

struct ContainerReading {
  bool taken = true;  // the streamed way took the file (always for the reference)
  std::string outcome;
};

inline void describeValue(std::ostream& out, const Value* value) {
  if (!value) {
    out << "-";
    return;
  }
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, StringList>) {
          for (const std::string& item : v) out << item << "|";
        } else {
          out << v;
        }
      },
      *value);
}

inline void describeTree(std::ostream& out, const clsTreeNode& node, int depth) {
  out << std::string(static_cast<std::size_t>(depth), ' ') << node.sItem << " #" << node.lIndex
      << " key=" << node.sKeyInParent.str()
      << " params=" << (node.collParams ? node.collParams->count() : 0);
  for (const char* key : {"TextValue", "XMLFile", "CheckDocResultBool"}) {
    out << " " << key << "=";
    describeValue(out, node.param(key));
  }
  out << "\n";
  for (const auto& child : node.Children) describeTree(out, *child.value, depth + 1);
}

// Reads the file into a fresh engine over the schema folder, one way; the work folder must be
// empty and is emptied afterwards.
inline ContainerReading readContainer(const std::string& file, const std::string& schemesDir,
                                      const std::string& workDir, bool streamed) {
  ContainerReading reading;
  resetXmlUtilsSrvFailed();  // a saver that cannot be created says so on each reading
  ui::RecordingPrompter prompter;
  ui::ScopedPrompter scope(prompter);
  clsXMLViewer engine;
  engine.sSchemesDir = schemesDir;
  FileList written;
  bool loaded = false;
  if (streamed) {
    reading.taken = readContainerStreamed(engine, file, workDir, written, loaded);
  } else {
    loaded = driver_detail::readLoadedDocument(engine, file, workDir, written);
  }
  std::ostringstream out;
  out << "loaded=" << loaded << " result=" << engine.CheckResult_Bool()
      << " allDocs=" << engine.CheckResultIsValidForAllDocs() << "\n";
  for (const std::string& path : written) out << "written " << path << "\n";
  if (engine.ctnXMLTree) describeTree(out, *engine.ctnXMLTree, 0);
  for (const CheckResultRow& row : engine.checkResults())
    out << "row " << row.index << "|" << row.doc << "|" << row.order << "|" << row.text << "|"
        << row.errNode << "|" << row.parentNode << "|" << row.dsc << "\n";
  for (const ui::Message& message : prompter.messages())
    out << "message " << static_cast<int>(message.icon) << " " << message.text << "\n";
  std::error_code ec;
  for (const std::string& name : testing::entries(workDir)) {
    const std::filesystem::path path = std::filesystem::path(workDir) / name;
    if (std::filesystem::is_regular_file(path, ec))
      out << "file " << name << "\n" << testing::readAll(path) << "\n";
    else
      out << "entry " << name << "\n";
    std::filesystem::remove_all(path, ec);
  }
  reading.outcome = out.str();
  return reading;
}

}  // namespace ostrel::test_support

// Fuzz target: a document of the input's bytes checked end to end (containers included) against
// the example schemas, as a host's CheckXMLFile does.
#include "driver/mdlProgUtils.h"
#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "tests/fuzz/fuzz_targets.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace ostrel::fuzz {

int fuzzDocument(const uint8_t* data, std::size_t size) {
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scoped(recorder);
  const std::string& dir = scratchDir();
  if (dir.empty()) return 0;
  const std::string path = dir + "document.xml";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  clsXMLViewer engine;
  engine.sSchemesDir = std::string(OSTREL_SOURCE_DIR) + "/examples/schemes/";
  bool checkResult = false;
  if (CheckXMLFile(engine, path, checkResult, {})) {
    std::string summary;
    uint32_t color = 0;
    (void)CheckResultSummary(engine, summary, color);
    for (const CheckResultRow& row : engine.checkResults()) (void)row.dsc.size();
  }
  // The viewer's round trip of a container: members out into a work folder and back in.
  xml::Document document;
  if (document.load(path)) {
    const std::string work = dir + "work/";
    std::error_code ec;
    std::filesystem::create_directories(work, ec);
    FileList files;
    (void)UnpackContainerDoc(document, work, files, nullptr);
    (void)PackContainerDoc(document, work);
    (void)document.documentElement().xml();
  }
  return 0;
}

}  // namespace ostrel::fuzz

OSTREL_FUZZ_ENTRY(fuzzDocument)

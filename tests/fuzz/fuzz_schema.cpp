// Fuzz target: a main schema of the input's bytes, written as FuzzSchema.xsd into a schema folder
// that also holds the album's imported schemas and the examples' common types, read by ReadXSD.
#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "tests/fuzz/fuzz_targets.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace ostrel::fuzz {

namespace {

// The schema folder, filled once per process.
const std::string& schemaFolder() {
  static const std::string folder = [] {
    const std::string& scratch = scratchDir();
    if (scratch.empty()) return std::string();
    const std::string dir = scratch + "schemes/";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path album =
        std::filesystem::path(OSTREL_FIXTURES_DIR) / "fts-album-5.23.0";
    for (const auto& entry : std::filesystem::directory_iterator(album, ec)) {
      if (entry.path().extension() != ".xsd") continue;
      std::filesystem::copy_file(entry.path(), dir + entry.path().filename().string(),
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
    std::filesystem::copy_file(
        std::filesystem::path(OSTREL_SOURCE_DIR) / "examples/schemes/ExampleCommonTypes.xsd",
        dir + "ExampleCommonTypes.xsd", std::filesystem::copy_options::overwrite_existing, ec);
    return dir;
  }();
  return folder;
}

}  // namespace

int fuzzSchema(const uint8_t* data, std::size_t size) {
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scoped(recorder);
  const std::string& dir = schemaFolder();
  if (dir.empty()) return 0;
  {
    std::ofstream out(dir + "FuzzSchema.xsd", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  clsXMLViewer engine;
  engine.sSchemesDir = dir;
  if (engine.ReadXSD(engine.ctnXSDTree, "FuzzSchema", true)) {
    (void)engine.XSDIsRead("FuzzSchema");
    // A second read of the same title is answered from the tree.
    (void)engine.ReadXSD(engine.ctnXSDTree, "FuzzSchema", true);
  }
  return 0;
}

}  // namespace ostrel::fuzz

OSTREL_FUZZ_ENTRY(fuzzSchema)

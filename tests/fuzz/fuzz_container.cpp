// Fuzz target: a container of the input's bytes read both ways, loaded as a tree and unpacked,
// and in one pass; where the one-pass reading takes it, the two must leave the same work files,
// document tree, rows and messages. The schemas are the examples', or those of the folder that
// OSTREL_FUZZ_SCHEMES names (for a replay of real containers against their own schemas).
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/container_readings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ostrel::fuzz {

int fuzzContainer(const uint8_t* data, std::size_t size) {
  const std::string& dir = scratchDir();
  if (dir.empty()) return 0;
  const std::string path = dir + "container.xml";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string work = dir + "container-work/";
  std::error_code ec;
  std::filesystem::create_directories(work, ec);
  const char* own = std::getenv("OSTREL_FUZZ_SCHEMES");
  const std::string schemes = own && own[0] == '/'
                                  ? std::string(own) + "/"
                                  : std::string(OSTREL_SOURCE_DIR) + "/examples/schemes/";
  const test_support::ContainerReading streamed =
      test_support::readContainer(path, schemes, work, true);
  if (!streamed.taken) return 0;
  const test_support::ContainerReading reference =
      test_support::readContainer(path, schemes, work, false);
  if (streamed.outcome != reference.outcome) {
    std::fprintf(stderr, "one pass:\n%s\nunpacked:\n%s\n", streamed.outcome.c_str(),
                 reference.outcome.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace ostrel::fuzz

OSTREL_FUZZ_ENTRY(fuzzContainer)

// Replays every kept fuzz input (the regressions of past crashes and the seed corpora) through
// the fuzz targets' bodies, in an ordinary build: none may crash, hang or trip a sanitizer.
#include "tests/fuzz/fuzz_targets.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Body = int (*)(const uint8_t*, std::size_t);

struct Target {
  const char* name;
  Body body;
};

constexpr Target kTargets[] = {
    {"dom", ostrel::fuzz::fuzzDom},
    {"schema", ostrel::fuzz::fuzzSchema},
    {"document", ostrel::fuzz::fuzzDocument},
    {"container", ostrel::fuzz::fuzzContainer},
    {"like_pattern", ostrel::fuzz::fuzzLikePattern},
    {"pattern_translation", ostrel::fuzz::fuzzPatternTranslation},
};

// The files of one kept folder, sorted by name.
std::vector<std::filesystem::path> inputsOf(const std::string& kind, const std::string& target) {
  const std::filesystem::path folder =
      std::filesystem::path(OSTREL_SOURCE_DIR) / "tests/fuzz" / kind / target;
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void replay(const std::string& kind, std::size_t& count) {
  for (const Target& target : kTargets) {
    for (const std::filesystem::path& file : inputsOf(kind, target.name)) {
      SCOPED_TRACE(std::string(target.name) + ": " + file.string());
      const std::string bytes = ostrel::testing::readAll(file);
      EXPECT_EQ(target.body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
      ++count;
    }
  }
}

// Every kept regression runs through its target cleanly now; an empty or missing folder fails,
// since then nothing was replayed.
TEST(FuzzReplay, RegressionsRunCleanly) {
  std::size_t count = 0;
  replay("regressions", count);
  EXPECT_GT(count, 0u);
}

// The seed corpora, the examples and the album's real files, run cleanly too.
TEST(FuzzReplay, SeedCorporaRunCleanly) {
  std::size_t count = 0;
  replay("corpus", count);
  EXPECT_GT(count, 0u);
}

}  // namespace

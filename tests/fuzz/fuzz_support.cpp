// The scratch folder shared by the fuzz targets.
#include "tests/fuzz/fuzz_targets.h"

#include <stdlib.h>

#include <filesystem>

namespace ostrel::fuzz {

namespace {

struct Scratch {
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp.
    std::string pattern =
        std::string(base && base[0] == '/' ? base : "/tmp") + "/ostrel_fuzz_XXXXXX";
    // mkdtemp replaces the X's in place; on failure path stays empty, which the destructor checks
    // before removing.
    if (::mkdtemp(pattern.data())) path = pattern + "/";
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

const std::string& scratchDir() {
  // Made on the first call; an abort or trap skips the destructor.
  static Scratch scratch;
  return scratch.path;
}

}  // namespace ostrel::fuzz

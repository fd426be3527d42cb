#pragma once
// The fuzz targets' bodies. Each target's source defines LLVMFuzzerTestOneInput over its body,
// unless OSTREL_FUZZ_REPLAY is defined: then the bodies are linked into the GoogleTest binary
// that replays the kept inputs (tests/fuzz/regressions/, tests/fuzz/corpus/).

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel::fuzz {

// Loading bytes into the DOM, then walking the tree, serialising it, selecting paths, saving it.
int fuzzDom(const uint8_t* data, std::size_t size);
// A main schema of these bytes beside fixed real imports, read by ReadXSD.
int fuzzSchema(const uint8_t* data, std::size_t size);
// A document of these bytes checked end to end against the example schemas.
int fuzzDocument(const uint8_t* data, std::size_t size);
// A container of these bytes read in one pass and loaded as a tree: the same outcome.
int fuzzContainer(const uint8_t* data, std::size_t size);
// matchesLike(value, pattern), the two split at the first NUL byte.
int fuzzLikePattern(const uint8_t* data, std::size_t size);
// TranslatePattern(pattern), then every clause used as a pattern.
int fuzzPatternTranslation(const uint8_t* data, std::size_t size);

// A private temporary folder of the process, removed at exit; "" when none could be made.
const std::string& scratchDir();

}  // namespace ostrel::fuzz

#ifdef OSTREL_FUZZ_REPLAY
#define OSTREL_FUZZ_ENTRY(body)
#else
#define OSTREL_FUZZ_ENTRY(body)                                                  \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) { \
    return ostrel::fuzz::body(data, size);                                       \
  }
#endif

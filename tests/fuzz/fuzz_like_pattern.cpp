// Fuzz target: the pattern matcher over a value and a pattern split at the first NUL byte.
#include "engine/like_pattern.h"
#include "platform/ui/prompter.h"
#include "tests/fuzz/fuzz_targets.h"

#include <cstdlib>
#include <string_view>

namespace ostrel::fuzz {

int fuzzLikePattern(const uint8_t* data, std::size_t size) {
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scoped(recorder);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  const std::string_view value = bytes.substr(0, split);
  const std::string_view pattern =
      split == std::string_view::npos ? bytes : bytes.substr(split + 1);
  // The pattern read once agrees with the pattern read for each value.
  if (LikePattern(pattern).matches(value) != matchesLike(value, pattern)) std::abort();
  (void)matchesLike(pattern, value);
  (void)matchesLike(value, value);
  return 0;
}

}  // namespace ostrel::fuzz

OSTREL_FUZZ_ENTRY(fuzzLikePattern)

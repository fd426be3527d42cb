// Fuzz target: translation of a pattern facet, each clause then matched against the pattern text.
#include "engine/like_pattern.h"
#include "engine/pattern_translation.h"
#include "platform/ui/prompter.h"
#include "tests/fuzz/fuzz_targets.h"

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::fuzz {

int fuzzPatternTranslation(const uint8_t* data, std::size_t size) {
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scoped(recorder);
  const std::string_view pattern(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> clauses = TranslatePattern(pattern);
  std::size_t bytes = 0;
  for (const std::string& clause : clauses) bytes += clause.size();
  // The translation promises a bounded result.
  if (bytes > kMaxPatternClauseBytes * (clauses.size() + 1)) __builtin_trap();
  std::size_t tried = 0;
  for (const std::string& clause : clauses) {
    if (++tried > 64) break;
    (void)matchesLike(pattern.substr(0, 256), clause);
  }
  return 0;
}

}  // namespace ostrel::fuzz

OSTREL_FUZZ_ENTRY(fuzzPatternTranslation)

// Microbenchmarks of the engine's hot paths: reading a large schema with its imports, matching
// values against clause patterns, checking one value, reading and checking a large document.
// The document benchmark reads bench/out/corpus (bench/gen_corpus.py makes it).

#include "engine/clsXMLViewer.h"
#include "engine/like_pattern.h"
#include "platform/ui/prompter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {
namespace {

std::string albumDir() {
  const char* dir = std::getenv("OSTREL_ALBUM_DIR");
  return std::string(dir && *dir ? dir : OSTREL_ALBUM_DIR) + "/";
}

std::string corpusFile(const std::string& name) {
  const char* dir = std::getenv("OSTREL_BENCH_CORPUS_DIR");
  return std::string(dir && *dir ? dir : OSTREL_BENCH_CORPUS_DIR) + "/" + name;
}

// Message boxes of the engine go nowhere during a benchmark.
class SilentPrompter : public ui::Prompter {
public:
  ui::Answer show(const ui::Message& message) override { return message.defaultAnswer; }
};

// ReadXSD of the declaration schema, which imports nine more files, on a fresh engine each time.
void BM_ReadXSD_ESADout_CU(benchmark::State& state) {
  SilentPrompter prompter;
  ui::ScopedPrompter scope(prompter);
  for (auto _ : state) {
    clsXMLViewer engine;
    engine.sSchemesDir = albumDir();
    if (!engine.ReadXSD(engine.ctnXSDTree, "ESADout_CU", true)) {
      state.SkipWithError("ReadXSD(ESADout_CU) failed");
      break;
    }
    benchmark::DoNotOptimize(engine.ctnXSDTree.get());
  }
}
BENCHMARK(BM_ReadXSD_ESADout_CU)->Unit(benchmark::kMillisecond);

struct LikeCase {
  const char* name;
  const char* value;
  const char* pattern;
};

const LikeCase kLikeCases[] = {
    {"date", "2024-05-24", "####-##-##"},
    {"date-time miss", "2024-05-24T00:00:00.000+03:00", "####-##-##T##:##:##"},
    {"star run", "10000000/230524/0321902", "*/*/*"},
    {"lists", "1006107E", "[0-9][0-9][0-9][0-9][0-9][0-9][0-9][A-Z]"},
    {"cyrillic", "ДЕКЛАРАНТ ТАМОЖЕННЫЙ ПРЕДСТАВИТЕЛЬ", "[А-Я]*ТАМОЖЕН*"},
    {"star backtracking", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*c"},
};

void BM_MatchesLike(benchmark::State& state) {
  const LikeCase& c = kLikeCases[state.range(0)];
  state.SetLabel(c.name);
  for (auto _ : state) benchmark::DoNotOptimize(matchesLike(c.value, c.pattern));
}
BENCHMARK(BM_MatchesLike)->DenseRange(0, static_cast<int>(std::size(kLikeCases)) - 1);

// CheckParameter of a text node with length limits and a list of clauses: a value that matches
// the last clause (every clause tried) and one that matches none (the error text is built).
void BM_CheckParameter_LikeClauses(benchmark::State& state) {
  SilentPrompter prompter;
  ui::ScopedPrompter scope(prompter);
  clsXMLViewer engine;
  auto node = clsTreeNode::create();
  int32_t index = 0;
  auto params = std::make_shared<ParamCollection>();
  params->add(Value(int32_t{8}), "DataType");
  params->add(Value(1.0), "MinLen");
  params->add(Value(36.0), "MaxLen");
  params->add(Value(StringList{"##.##.####", "####-##-##T##:##:##*", "####-##-##", "[0-9]#:##:##"}),
              "LikeClauses");
  params->add(Value(std::string("Дата")), "Documentation");
  node->Init(nullptr, "EDocDateTime", index, "", params);
  const bool matches = state.range(0) == 0;
  state.SetLabel(matches ? "last clause" : "no clause");
  for (auto _ : state) {
    std::string value = matches ? "10:00:00" : "2024/05/24";
    std::string info;
    benchmark::DoNotOptimize(engine.CheckParameter(*node, value, false, info, false));
    benchmark::DoNotOptimize(info.data());
  }
}
BENCHMARK(BM_CheckParameter_LikeClauses)->Arg(0)->Arg(1);

// ReadXML (the document tree with every value and structure check) of a declaration of 1000
// goods items, the schema having been read once.
void BM_ReadXML_Goods1000(benchmark::State& state) {
  SilentPrompter prompter;
  ui::ScopedPrompter scope(prompter);
  const std::string file = corpusFile("declaration/ESADout_CU_goods_1000.xml");
  if (!std::filesystem::exists(file)) {
    state.SkipWithError("no corpus: run python3 bench/gen_corpus.py");
    return;
  }
  clsXMLViewer engine;
  engine.sSchemesDir = albumDir();
  if (!engine.ReadXSD(engine.ctnXSDTree, "ESADout_CU", true)) {
    state.SkipWithError("ReadXSD(ESADout_CU) failed");
    return;
  }
  std::size_t rows = 0;
  for (auto _ : state) {
    engine.EraseXMLTree();
    if (!engine.ReadXML(file)) {
      state.SkipWithError("ReadXML failed");
      break;
    }
    rows = engine.checkResults().size();
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ReadXML_Goods1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrel

BENCHMARK_MAIN();

#include "apps/ostrel-xmlcheck/xmlcheck.h"

#include "driver/mdlProgUtils.h"
#include "engine/shared_schemas.h"
#include "platform/xml/dom.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace ostrel::xmlcheck {
namespace {

// libxml2 sets up its global state on first use; do that once before workers start.
void initialiseXmlParser() {
  static std::once_flag once;
  std::call_once(once, [] {
    xml::Document warmUp;
    (void)warmUp.loadXML("<warm-up/>");
  });
}

// A file that a worker could not check (its engine could not be made, or the check ran out of
// memory): not loaded, no rows.
FileResult notChecked(const std::string& file) {
  FileResult result;
  result.file = file;
  return result;
}

}  // namespace

FileResult checkFile(clsXMLViewer& engine, const std::string& file) {
  FileResult result;
  result.file = file;
  // The file's message boxes are kept and answered with their default buttons, as the
  // headless form answers them.
  ui::RecordingPrompter capture;
  {
    ui::ScopedPrompter scope(capture);
    bool checkResult = true;
    // The engine's work folder serves the worker's next file too (which empties it first); it
    // goes when the worker ends.
    result.loaded = CheckXMLFile(engine, file, checkResult, {}, WorkFolderAfterCheck::Kept);
    result.checkResult = checkResult;
    // After a failed check the engine's results belong to no file (they are those of the
    // engine's previous check, if any): they are not reported.
    if (result.loaded) {
      CheckResultSummary(engine, result.summary, result.color);
      result.rows = engine.checkResults();
    }
  }
  result.messages = capture.messages();
  return result;
}

void checkFiles(const std::string& schemesDir, const std::vector<std::string>& files, int jobs,
                const std::function<void(const FileResult&)>& onResult,
                const std::function<void(std::size_t, std::size_t)>& onProgress,
                bool processEndsAfter, const EngineFactory& makeEngine) {
  auto finish = [processEndsAfter](std::unique_ptr<clsXMLViewer>& engine) {
    removeWorkDir(*engine);
    if (processEndsAfter)
      (void)engine.release();  // freed with the process
    else
      engine.reset();
  };
  const std::size_t total = files.size();
  if (total == 0) return;
  initialiseXmlParser();
  std::size_t workers =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), 1, total);

  // Each worker's engine; null when it could not be made, and then the worker's files are
  // reported as not checked.
  auto workerEngine = [&schemesDir, &makeEngine](const std::shared_ptr<SharedSchemas>& schemas) {
    std::unique_ptr<clsXMLViewer> engine;
    try {
      engine = makeEngine ? makeEngine() : std::make_unique<clsXMLViewer>();
      if (!engine) return engine;
      engine->sSchemesDir = schemesDir;
      if (schemas) engine->shareSchemas(schemas);
    } catch (...) {
      engine.reset();
    }
    return engine;
  };
  auto check = [&files](clsXMLViewer* engine, std::size_t i) {
    if (!engine) return notChecked(files[i]);
    try {
      return checkFile(*engine, files[i]);
    } catch (...) {
      return notChecked(files[i]);
    }
  };

  if (workers == 1) {
    auto engine = workerEngine(nullptr);
    for (std::size_t i = 0; i < total; ++i) {
      FileResult result = check(engine.get(), i);
      if (onProgress) onProgress(i + 1, total);
      onResult(result);
    }
    if (engine) finish(engine);
    return;
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::vector<std::optional<FileResult>> results(total);
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;

  // The workers' engines take their schemas from one store: each schema is read once.
  auto schemas = std::make_shared<SharedSchemas>();
  auto work = [&] {
    auto engine = workerEngine(schemas);
    for (std::size_t i = next++; i < total; i = next++) {
      FileResult result = check(engine.get(), i);
      {
        std::lock_guard<std::mutex> lock(mutex);
        results[i] = std::move(result);
        ++done;
      }
      ready.notify_one();
    }
    if (engine) finish(engine);
  };

  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work);

  std::size_t emitted = 0;
  std::size_t reported = 0;
  while (emitted < total) {
    std::vector<FileResult> batch;
    std::size_t doneNow = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return done > reported || results[emitted].has_value(); });
      doneNow = done;
      while (emitted < total && results[emitted]) {
        batch.push_back(std::move(*results[emitted]));
        results[emitted].reset();
        ++emitted;
      }
    }
    if (onProgress && doneNow > reported) onProgress(doneNow, total);
    reported = doneNow;
    for (const FileResult& result : batch) onResult(result);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace ostrel::xmlcheck

#include "apps/ostrel-xmlcheck/xmlcheck.h"

#include "driver/check_settings.h"
#include "driver/mdlProgUtils.h"
#include "driver/work_folders.h"
#include "engine/clsTreeNode.h"
#include "engine/shared_schemas.h"
#include "platform/fs/unique_fd.h"
#include "platform/xml/dom.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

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

// The member number in a work file's name: n for <body>_n.XML, 0 for a plain document's
// <root>_0.
std::size_t memberOfWorkFile(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t underscore = name.rfind('_');
  if (underscore == std::string::npos) return 0;
  std::size_t number = 0;
  for (std::size_t i = underscore + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
    number = number * 10 + static_cast<std::size_t>(name[i] - '0');
  return number;
}

// The member number of each document in the engine's tree, in order.
std::vector<std::size_t> membersOfTree(const clsXMLViewer& engine) {
  std::vector<std::size_t> members;
  if (!engine.ctnXMLTree) return members;
  for (const auto& entry : engine.ctnXMLTree->Children) {
    if (!entry.value) continue;
    const Value* file =
        entry.value->collParams ? entry.value->collParams->find("XMLFile") : nullptr;
    const std::string* path = file ? std::get_if<std::string>(file) : nullptr;
    members.push_back(path ? memberOfWorkFile(*path) : 0);
  }
  return members;
}

}  // namespace

std::string rootNameHint(const std::string& file) {
  constexpr std::size_t kLooked = 4096;
  char buffer[kLooked];
  fs::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return {};
  ssize_t got = 0;
  do {
    got = ::read(fd.get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return {};
  std::string_view text(buffer, static_cast<std::size_t>(got));
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  for (;;) {
    const std::size_t open = text.find('<');
    if (open == std::string_view::npos || open + 1 >= text.size()) return {};
    text.remove_prefix(open + 1);
    std::string_view end;
    if (text.front() == '?') {
      end = "?>";
    } else if (text.substr(0, 3) == "!--") {
      end = "-->";
    } else if (text.front() == '!') {
      return {};  // a document type declaration, or not XML
    } else {
      const std::size_t stop = text.find_first_of(" \t\r\n/>");
      if (stop == std::string_view::npos) return {};
      return std::string(text.substr(0, stop));
    }
    const std::size_t close = text.find(end);
    if (close == std::string_view::npos) return {};
    text.remove_prefix(close + end.size());
  }
}

XsdResult pairWithRows(const std::vector<CheckResultRow>& rows,
                       const std::vector<std::size_t>& memberOfRows, xml::XsdFileVerdict verdict) {
  XsdResult result;
  result.valid = verdict.valid();
  std::vector<bool> used(verdict.documents.size(), false);
  auto take = [&](std::size_t i, XsdDocumentResult& into) {
    used[i] = true;
    into.valid = verdict.documents[i].valid;
    into.messages = std::move(verdict.documents[i].messages);
  };
  // The rows about the envelope come after the documents' rows, under its name.
  std::size_t documentRows = rows.size();
  for (std::size_t i = 0; i < verdict.documents.size(); ++i) {
    if (!verdict.documents[i].envelope) continue;
    XsdDocumentResult envelope;
    envelope.caption = verdict.documents[i].title;
    while (documentRows > 0 && rows[documentRows - 1].doc == envelope.caption &&
           rows[documentRows - 1].text == clsXMLViewer::kEnvelopeRowText)
      --documentRows;
    envelope.rowCount = rows.size() - documentRows;
    envelope.firstRow = envelope.rowCount > 0 ? documentRows : 0;
    take(i, envelope);
    result.documents.push_back(std::move(envelope));
  }
  // The check's documents in the order of their rows, each with the verdict of its member.
  std::size_t document = 0;
  for (std::size_t row = 0; row < documentRows;) {
    std::size_t end = row + 1;
    while (end < documentRows && rows[end].order != -1 && rows[end].order != 1) ++end;
    XsdDocumentResult entry;
    entry.caption = rows[row].doc;
    entry.firstRow = row;
    entry.rowCount = end - row;
    const std::size_t member = document < memberOfRows.size() ? memberOfRows[document] : 0;
    for (std::size_t i = 0; i < verdict.documents.size(); ++i)
      if (!used[i] && !verdict.documents[i].envelope && verdict.documents[i].member == member) {
        take(i, entry);
        break;
      }
    result.documents.push_back(std::move(entry));
    row = end;
    ++document;
  }
  // A document that the check has no rows for (it was not read) ends the list.
  for (std::size_t i = 0; i < verdict.documents.size(); ++i) {
    if (used[i]) continue;
    XsdDocumentResult entry;
    entry.caption = verdict.documents[i].title;
    entry.firstRow = rows.size();
    take(i, entry);
    result.documents.push_back(std::move(entry));
  }
  return result;
}

FileResult checkFile(clsXMLViewer& engine, const std::string& file, const xml::XsdValidator* xsd) {
  FileResult result;
  result.file = file;
  // Each file is checked as a new engine would check it, whatever the files before it read.
  engine.forgetSchemas();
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
      if (xsd)
        result.xsd = pairWithRows(result.rows, membersOfTree(engine), xsd->validateFile(file));
    }
  }
  result.messages = capture.messages();
  return result;
}

void checkFiles(const std::string& schemesDir, const std::vector<std::string>& files, int jobs,
                const std::function<void(const FileResult&)>& onResult,
                const std::function<void(std::size_t, std::size_t)>& onProgress,
                bool processEndsAfter, const EngineFactory& makeEngine,
                const xml::XsdValidator* xsd) {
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
  const std::size_t asked = jobs == kJobsOfCores
                                ? std::max<std::size_t>(std::thread::hardware_concurrency(), 1)
                                : static_cast<std::size_t>(std::max(jobs, 1));
  std::size_t workers = std::clamp<std::size_t>(asked, 1, total);

  // Each worker's engine; null when it could not be made, and then the worker's files are
  // reported as not checked.
  auto workerEngine = [&schemesDir, &makeEngine](const std::shared_ptr<SharedSchemas>& schemas) {
    std::unique_ptr<clsXMLViewer> engine;
    try {
      engine = makeEngine ? makeEngine() : std::make_unique<clsXMLViewer>();
      if (!engine) return engine;
      if (!makeEngine) applyCheckSettings(*engine);
      engine->sSchemesDir = schemesDir;
      if (schemas) engine->shareSchemas(schemas);
    } catch (...) {
      engine.reset();
    }
    return engine;
  };
  auto check = [&files, xsd](clsXMLViewer* engine, std::size_t i) {
    if (!engine) return notChecked(files[i]);
    try {
      return checkFile(*engine, files[i], xsd);
    } catch (...) {
      return notChecked(files[i]);
    }
  };

  // The engines take their schemas from one store: each schema is read once for the batch.
  auto schemas = std::make_shared<SharedSchemas>();
  if (workers == 1) {
    auto engine = workerEngine(schemas);
    std::size_t next = 0;
    BatchReadAhead::Source inOrder = [&]() -> std::optional<std::size_t> {
      if (next == total) return std::nullopt;
      return next++;
    };
    // The one worker's files are read and validated ahead of its checks.
    std::optional<BatchReadAhead> ahead;
    if (engine && total > 1) ahead.emplace(*engine, files, inOrder);
    auto take = [&] { return ahead ? ahead->next() : inOrder(); };
    for (std::optional<std::size_t> i = take(); i; i = take()) {
      FileResult result = check(engine.get(), *i);
      if (onProgress) onProgress(*i + 1, total);
      onResult(result);
    }
    ahead.reset();
    if (engine) finish(engine);
    return;
  }

  std::mutex mutex;
  std::condition_variable ready;
  std::vector<std::optional<FileResult>> results(total);
  std::atomic<std::size_t> next{0};
  std::size_t done = 0;
  // The next result to hand on, in input order; the calling thread is woken for that one (or
  // for each, when it shows progress).
  std::size_t emitted = 0;
  // The bytes of the files being checked: a file waits while others are checked and it would
  // take them beyond the budget.
  std::size_t inWork = 0;
  std::condition_variable budget;
  auto admit = [&](std::size_t i) {
    struct stat st {};
    const std::size_t size =
        ::stat(files[i].c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::unique_lock<std::mutex> lock(mutex);
    budget.wait(lock, [&] { return inWork == 0 || inWork + size <= kWorkBudget; });
    inWork += size;
    return size;
  };

  // A file whose schema another worker is reading is put off, and the worker takes the next
  // one: while a batch starts, the workers check the documents of the schemas already read
  // instead of all waiting for the slowest reading. A put-off file is taken as soon as its
  // reading has ended, and at the latest when no file is left to start.
  struct PutOff {
    std::size_t file;
    std::string title;
  };
  std::vector<PutOff> putOff;  // in input order
  std::condition_variable readingEnded;
  auto readableNow = [&]() -> std::optional<std::size_t> {  // under the mutex
    for (auto it = putOff.begin(); it != putOff.end(); ++it)
      if (!schemas->firstReadingUnderWay(it->title)) {
        const std::size_t file = it->file;
        putOff.erase(it);
        return file;
      }
    return std::nullopt;
  };
  auto nextFile = [&]() -> std::optional<std::size_t> {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!putOff.empty())
          if (std::optional<std::size_t> file = readableNow()) return file;
      }
      const std::size_t i = next++;
      if (i < total) {
        if (schemas->readingsUnderWay() == 0) return i;
        std::string title = rootNameHint(files[i]);
        if (title.empty() || !schemas->firstReadingUnderWay(title)) return i;
        std::lock_guard<std::mutex> lock(mutex);
        putOff.push_back(PutOff{i, std::move(title)});
        continue;
      }
      std::unique_lock<std::mutex> lock(mutex);
      if (putOff.empty()) return std::nullopt;
      std::optional<std::size_t> file;
      // Every reading ends within a worker's check, which signals when it is done; the
      // timeout only keeps a missed signal from stalling the batch.
      readingEnded.wait_for(lock, std::chrono::milliseconds(20), [&] {
        file = readableNow();
        return file.has_value();
      });
      if (file) return file;
      if (!putOff.empty()) {
        const std::size_t first = putOff.front().file;
        putOff.erase(putOff.begin());
        return first;  // checked now, waiting for its reading there
      }
    }
  };

  // Each worker reads its next files ahead of its checks while the machine has cores for the
  // threads that takes: half its hardware threads are counted, as a core often runs two, and
  // threads beyond the cores only wait for each other.
  const bool readAhead =
      workers * kThreadsOfAReadAheadWorker <= std::max(std::thread::hardware_concurrency() / 2, 1u);
  auto work = [&] {
    auto engine = workerEngine(schemas);
    std::optional<BatchReadAhead> ahead;
    if (engine && readAhead) ahead.emplace(*engine, files, nextFile);
    auto take = [&] { return ahead ? ahead->next() : nextFile(); };
    for (std::optional<std::size_t> file = take(); file; file = take()) {
      const std::size_t i = *file;
      const std::size_t size = admit(i);
      FileResult result = check(engine.get(), i);
      bool awaited = true;
      {
        std::lock_guard<std::mutex> lock(mutex);
        results[i] = std::move(result);
        ++done;
        inWork -= size;
        awaited = onProgress || i == emitted;
      }
      if (awaited) ready.notify_one();
      budget.notify_all();
      readingEnded.notify_all();
    }
    ahead.reset();
    if (engine) finish(engine);
  };

  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) threads.emplace_back(work);

  std::size_t reported = 0;
  while (emitted < total) {
    std::vector<FileResult> batch;
    std::size_t doneNow = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock,
                 [&] { return (onProgress && done > reported) || results[emitted].has_value(); });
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

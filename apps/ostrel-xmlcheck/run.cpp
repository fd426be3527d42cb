#include "apps/ostrel-xmlcheck/xmlcheck.h"

#include "driver/container_names.h"
#include "services/paths.h"

#include <exception>
#include <ostream>

namespace ostrel::xmlcheck {
namespace {

constexpr const char* kProgram = "ostrel-xmlcheck";

// A one-line progress bar on a terminal: redrawn in place, erased when done.
class ProgressBar {
public:
  ProgressBar(std::ostream& err, bool enabled) : m_err(err), m_enabled(enabled) {}
  // Covers the way out by exception: unwinding erases the bar before the handlers in run() write
  // their line.
  ~ProgressBar() { erase(); }

  void update(std::size_t done, std::size_t total) {
    if (!m_enabled || total == 0) return;
    constexpr std::size_t kWidth = 30;
    // Rounds down, so the bar is full only when done equals total: 6 of 7 gives 25 marks of 30.
    // done must not exceed total, or the count of spaces would wrap around.
    std::size_t filled = done * kWidth / total;
    std::string line = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                       std::to_string(done) + "/" + std::to_string(total);
    m_err << line << std::flush;
    m_shownWidth = line.size();
  }
  void erase() {
    if (!m_enabled || m_shownWidth == 0) return;
    m_err << "\r" << std::string(m_shownWidth, ' ') << "\r" << std::flush;
    m_shownWidth = 0;
  }

private:
  std::ostream& m_err;
  bool m_enabled;
  // Zero while no bar is shown, so a second erase(), as from the destructor after run() has called
  // it, writes nothing.
  std::size_t m_shownWidth = 0;
};

int usageError(std::ostream& err, const std::string& error) {
  err << kProgram << ": " << error << "\n" << usageText();
  return kExitUsage;
}

}  // namespace

int run(const std::vector<std::string>& args, const char* environmentSchemesDir, std::ostream& out,
        std::ostream& err, bool errIsTerminal, bool processEndsAfter,
        const SavedSchemesDir& savedSchemesDir) {
  try {
    ParseOutcome parsed = parseCommandLine(args, environmentSchemesDir, savedSchemesDir);
    if (!parsed.ok) return usageError(err, parsed.error);
    const Options& options = parsed.options;
    if (options.help) {
      out << usageText() << std::flush;
      return kExitOk;
    }
    if (options.version) {
      out << versionText() << std::flush;
      return kExitOk;
    }
    std::string folder = options.schemesDir;
    if (!DirExists(folder))
      return usageError(err, "Каталог схем документов " + options.schemesDir +
                                 " не существует или в данный момент недоступен.");

    if (!options.dumpSchemaTitle.empty()) {
      bool readOk = false;
      out << dumpSchemaJson(options.schemesDir, options.dumpSchemaTitle, readOk) << std::flush;
      return readOk ? kExitOk : kExitNotChecked;
    }

    // The schemas it compiles serve every file and worker of the run.
    std::unique_ptr<xml::XsdValidator> validator;
    // Without --xsd the pointer stays null and checkFiles() is handed nullptr. It gets a plain
    // pointer, so the validator has to outlive that call.
    if (options.xsd)
      validator = std::make_unique<xml::XsdValidator>(options.schemesDir, kContainerMembersPath);

    int status = kExitOk;
    ProgressBar progress(err, errIsTerminal && options.files.size() > 1);
    bool firstFile = true;
    checkFiles(
        options.schemesDir, options.files, options.jobs,
        [&](const FileResult& result) {
          // status and firstFile need no lock, as checkFiles() calls this on the calling thread,
          // in the order of the files.
          status = combineExitStatus(status, exitStatusOf(result));
          // The JSON line carries the file's messages itself, so they are not repeated on stderr.
          if (options.format == Format::Json) {
            out << formatJsonLine(result, options.xsd) << std::flush;
            return;
          }
          std::string messages = formatMessagesForStderr(result);
          if (!messages.empty()) {
            progress.erase();
            err << messages << std::flush;
          }
          if (!firstFile) out << "\n";
          firstFile = false;
          out << formatText(result) << std::flush;
        },
        [&](std::size_t done, std::size_t total) { progress.update(done, total); },
        processEndsAfter, {}, validator.get());
    progress.erase();
    return status;
  } catch (const std::exception& e) {
    // The status gathered so far is dropped: a run that breaks off gives 2, while the results
    // already flushed stay written.
    err << kProgram << ": " << e.what() << "\n";
    return kExitNotChecked;
  } catch (...) {
    err << kProgram << ": unexpected failure\n";
    return kExitNotChecked;
  }
}

}  // namespace ostrel::xmlcheck

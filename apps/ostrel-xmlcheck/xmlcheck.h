#pragma once
// The command-line checker: runs the whole check of a document file (containers included) on
// each file given, with one engine per worker, and writes the results as text or JSON Lines;
// or dumps the schema tree of one title as JSON. main() only calls run().

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::xmlcheck {

// Exit statuses.
inline constexpr int kExitOk = 0;          // every file loaded and checked without errors
inline constexpr int kExitErrors = 1;      // some file has errors or a document without schema
inline constexpr int kExitNotChecked = 2;  // some file could not be checked
inline constexpr int kExitUsage = 64;      // wrong command line

enum class Format { Text, Json };

struct Options {
  std::string schemesDir;
  Format format = Format::Text;
  int jobs = 1;
  std::string dumpSchemaTitle;  // non-empty: dump that schema instead of checking files
  std::vector<std::string> files;
  bool help = false;
};

struct ParseOutcome {
  bool ok = false;
  std::string error;  // why the command line is wrong (empty when ok)
  Options options;
};

// Parses the arguments after the program name. The schema folder defaults to
// environmentSchemesDir (OSTREL_SCHEMES_DIR; may be null).
ParseOutcome parseCommandLine(const std::vector<std::string>& args,
                              const char* environmentSchemesDir);
std::string usageText();

// What the check of one file gave.
struct FileResult {
  std::string file;          // as given
  bool loaded = false;       // result of CheckXMLFile
  bool checkResult = false;  // bCheckResult
  std::string summary;       // CheckResultSummary's text ("" when the file was not checked)
  uint32_t color = 0;        // CheckResultSummary's colour (0 when the file was not checked)
  std::vector<CheckResultRow> rows;
  std::vector<ui::Message> messages;  // message boxes the check showed, in order
};

// One file through the engine, with the file's message boxes captured.
FileResult checkFile(clsXMLViewer& engine, const std::string& file);

// Checks the files with `jobs` workers, each with its own engine reused from file to file.
// onResult is called on the calling thread for each file, in input order, as soon as that file
// and all before it are done; onProgress (may be empty) after each finished file with the count
// done so far. With processEndsAfter, the engines are not taken apart at the end: the process
// is about to end and the system frees their trees at once, which is much cheaper than freeing
// them node by node.
// A worker whose engine cannot be made (makeEngine, when given, stands in for the usual
// construction; it may throw) reports each of its files as not checked, and the run goes on.
using EngineFactory = std::function<std::unique_ptr<clsXMLViewer>()>;
void checkFiles(const std::string& schemesDir, const std::vector<std::string>& files, int jobs,
                const std::function<void(const FileResult&)>& onResult,
                const std::function<void(std::size_t done, std::size_t total)>& onProgress,
                bool processEndsAfter = false, const EngineFactory& makeEngine = {});

// Output forms.
std::string formatText(const FileResult& result);
std::string formatMessagesForStderr(const FileResult& result);
std::string formatJsonLine(const FileResult& result);
int exitStatusOf(const FileResult& result);
int combineExitStatus(int soFar, int next);

// The schema tree of a title read on a fresh engine, as one JSON object with the messages
// shown while reading; readOk tells whether ReadXSD succeeded.
std::string dumpSchemaJson(const std::string& schemesDir, const std::string& title, bool& readOk);

// The whole program: parses, runs, writes; returns the exit status. processEndsAfter: the
// caller ends the process next (see checkFiles).
int run(const std::vector<std::string>& args, const char* environmentSchemesDir, std::ostream& out,
        std::ostream& err, bool errIsTerminal, bool processEndsAfter = false);

}  // namespace ostrel::xmlcheck

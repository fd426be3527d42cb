#pragma once
// The command-line checker: runs the whole check of a document file (containers included) on
// each file given, with one engine per worker, and writes the results as text or JSON Lines;
// or dumps the schema tree of one title as JSON. main() only calls run().

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "platform/xml/xsd_validator.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::xmlcheck {

// Exit statuses.
inline constexpr int kExitOk = 0;          // every file loaded and checked without errors
inline constexpr int kExitErrors = 1;      // some file has errors or a document without schema
inline constexpr int kExitNotChecked = 2;  // some file could not be checked
inline constexpr int kExitUsage = 64;      // wrong command line

enum class Format { Text, Json };

// The number of workers when none is given: one for each of the machine's cores (no more than
// there are files).
inline constexpr int kJobsOfCores = 0;

struct Options {
  std::string schemesDir;
  Format format = Format::Text;
  int jobs = kJobsOfCores;
  std::string dumpSchemaTitle;  // non-empty: dump that schema instead of checking files
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
  bool xsd = false;  // validate each document with the XSD validator as well
};

struct ParseOutcome {
  bool ok = false;
  std::string error;  // why the command line is wrong (empty when ok)
  Options options;
};

// The schema folder kept for the user (services/schemes_setting.h), asked for only when
// neither --schemes nor the environment gives one.
using SavedSchemesDir = std::function<std::string()>;

// Parses the arguments after the program name. The schema folder defaults to
// environmentSchemesDir (OSTREL_SCHEMES_DIR; may be null or empty), then to savedSchemesDir()
// (when given and not empty).
ParseOutcome parseCommandLine(const std::vector<std::string>& args,
                              const char* environmentSchemesDir,
                              const SavedSchemesDir& savedSchemesDir = {});
std::string usageText();
// "ostrel-xmlcheck " + the project's version + "\n".
std::string versionText();

// One document of a file as the XSD validator saw it, beside the check's rows for it.
struct XsdDocumentResult {
  std::string caption;       // the caption of the document's rows; its root element's name
                             // for a container's envelope or a document without rows
  std::size_t firstRow = 0;  // the document's rows among FileResult::rows
  std::size_t rowCount = 0;
  bool valid = false;
  std::vector<xml::XsdMessage> messages;
};

struct XsdResult {
  bool valid = false;  // every document is valid
  // The envelope first (a container), then the documents in the order of their rows.
  std::vector<XsdDocumentResult> documents;
};

// What the check of one file gave.
struct FileResult {
  std::string file;          // as given
  bool loaded = false;       // result of CheckXMLFile
  bool checkResult = false;  // bCheckResult
  std::string summary;       // CheckResultSummary's text ("" when the file was not checked)
  uint32_t color = 0;        // CheckResultSummary's colour (0 when the file was not checked)
  std::vector<CheckResultRow> rows;
  std::vector<ui::Message> messages;  // message boxes the check showed, in order
  // With the XSD validation asked for, for a file that was checked.
  std::optional<XsdResult> xsd;
};

// One file through the engine, with the file's message boxes captured; with xsd, its documents
// are validated by it as well. The engine forgets its schemas first: the result is that of a
// new engine, whatever the engine checked before.
FileResult checkFile(clsXMLViewer& engine, const std::string& file,
                     const xml::XsdValidator* xsd = nullptr);

// The qualified name of the file's root element as its first bytes give it, without parsing:
// "" when they do not show it plainly (a document type declaration, an encoding that does not
// keep ASCII, more than the first 4 KiB before the root, a file that cannot be read). Only a
// hint for the order in which a batch takes its files.
std::string rootNameHint(const std::string& file);

// Puts the validator's verdicts beside the check's rows: rows are split into the documents
// they belong to (a document's rows start with its first error or its document-level row),
// memberOfRows gives the member number of each such document in order (0 for a plain one).
XsdResult pairWithRows(const std::vector<CheckResultRow>& rows,
                       const std::vector<std::size_t>& memberOfRows, xml::XsdFileVerdict verdict);

// Checks the files with `jobs` workers (kJobsOfCores: one per core), each with its own engine
// reused from file to file, the engines taking their schemas from one store; a file's result
// does not depend on the other files, their order or the number of workers. A worker puts off
// a file whose schema (by rootNameHint) another worker is reading and checks the next one. Several
// workers check large documents no more than kWorkBudget bytes of files (or one file larger than
// that) at a time, so that a batch of large documents takes about the memory of two of them at
// most, not that of one per worker. onResult is called on the calling thread for each file, in
// input order, as soon as that file and all before it are done; onProgress (may be empty) after
// each finished file with the count done so far. With processEndsAfter, the engines are not taken
// apart at the end: the process is about to end and the system frees their trees at once, which is
// much cheaper than freeing them node by node. A worker whose engine cannot be made (makeEngine,
// when given, stands in for the usual construction; it may throw) reports each of its files as not
// checked, and the run goes on. One worker, and several while the machine has a core for each of
// their threads (a worker and the two of its read-ahead, kThreadsOfAReadAheadWorker; half the
// hardware threads counted as cores), read and validate their next few files ahead of their
// checks (BatchReadAhead).
using EngineFactory = std::function<std::unique_ptr<clsXMLViewer>()>;
inline constexpr std::size_t kWorkBudget = std::size_t{64} << 20;
inline constexpr std::size_t kThreadsOfAReadAheadWorker = 3;
void checkFiles(const std::string& schemesDir, const std::vector<std::string>& files, int jobs,
                const std::function<void(const FileResult&)>& onResult,
                const std::function<void(std::size_t done, std::size_t total)>& onProgress,
                bool processEndsAfter = false, const EngineFactory& makeEngine = {},
                const xml::XsdValidator* xsd = nullptr);

// Output forms. Without an XSD result, the text is the check's alone; with one, each document
// is a block of its own (caption, empty line, rows), ended by the validator's verdict and
// messages (see xsdLines).
std::string formatText(const FileResult& result);
// "Проверка по XSD: документ соответствует схеме", or "Проверка по XSD: обнаружены ошибки" and
// then a line for each message: "Строка N: " + text, or the text alone when it is about no
// line of the file; each line ended by CR LF.
std::string xsdLines(const XsdDocumentResult& document);
std::string formatMessagesForStderr(const FileResult& result);
// withXsd: the line ends with "xsd", the validator's answer (null for a file not checked).
std::string formatJsonLine(const FileResult& result, bool withXsd = false);
int exitStatusOf(const FileResult& result);
int combineExitStatus(int soFar, int next);

// The schema tree of a title read on a fresh engine, as one JSON object with the messages
// shown while reading; readOk tells whether ReadXSD succeeded.
std::string dumpSchemaJson(const std::string& schemesDir, const std::string& title, bool& readOk);

// The whole program: parses, runs, writes; returns the exit status. processEndsAfter: the
// caller ends the process next (see checkFiles). savedSchemesDir: see parseCommandLine.
int run(const std::vector<std::string>& args, const char* environmentSchemesDir, std::ostream& out,
        std::ostream& err, bool errIsTerminal, bool processEndsAfter = false,
        const SavedSchemesDir& savedSchemesDir = {});

}  // namespace ostrel::xmlcheck

#include "apps/ostrel-xmlcheck/xmlcheck.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>

namespace ostrel::xmlcheck {
namespace {

// The usage text and the --jobs error spell this limit out as 1024, so a new value has to go into
// all three places.
constexpr int kMaxJobs = 1024;

// from_chars skips no spaces, takes no plus sign and does not throw; ptr shows where it stopped.
// "8" gives 8, while "8x" stops before the x, "+8" sets an error code, and 0 and 1025 are out of
// range, so these four give nullopt.
std::optional<int> parseJobs(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < 1 || value > kMaxJobs)
    return std::nullopt;
  return value;
}

// Whether a word after --jobs is meant as its number (and is taken even when it is not a good
// one): it begins with a digit, or with a sign and a digit. Any other word is a file or an
// option, and --jobs stands alone.
bool looksLikeJobs(std::string_view word) {
  // isdigit is undefined for negative values, which the bytes of a Cyrillic file name become where
  // char is signed, hence the cast.
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if (word.empty()) return false;
  if (word.front() == '-' || word.front() == '+') return word.size() > 1 && digit(word[1]);
  return digit(word.front());
}

}  // namespace

std::string usageText() {
  return "usage: ostrel-xmlcheck --schemes DIR [--format text|json] [--jobs [N]] [--xsd] FILE...\n"
         "       ostrel-xmlcheck --schemes DIR --dump-schema TITLE\n"
         "\n"
         "Checks each document file (single documents and containers) against the XSD schemas\n"
         "of DIR, the schema of a document being its root element's name + \".xsd\".\n"
         "\n"
         "  --schemes DIR        the schema folder (default: $OSTREL_SCHEMES_DIR, then the\n"
         "                       folder kept for the viewer, see ostrel-xmlcheck(1))\n"
         "  --format text|json   text in the layout of XMLCheckResults.txt (default), or one\n"
         "                       JSON object per file per line\n"
         "  --jobs [N]           check with N workers (1 to 1024; without N, and by default:\n"
         "                       one per core of the machine); output keeps the order of the\n"
         "                       files\n"
         "  --xsd                validate each document with the XSD validator as well, and\n"
         "                       give its verdict after the document's rows\n"
         "  --dump-schema TITLE  print the schema tree of TITLE as JSON\n"
         "  -h, --help           print this text\n"
         "  --version            print the version\n"
         "\n"
         "Exit status: 0 no errors, 1 errors or a document without schema, 2 a file could not\n"
         "be checked, 64 a wrong command line.\n";
}

std::string versionText() { return std::string("ostrel-xmlcheck ") + OSTREL_VERSION + "\n"; }

ParseOutcome parseCommandLine(const std::vector<std::string>& args,
                              const char* environmentSchemesDir,
                              const SavedSchemesDir& savedSchemesDir) {
  ParseOutcome outcome;
  Options& options = outcome.options;
  // A variable that is set but empty leaves schemesDir empty, which counts as not given after the
  // loop.
  if (environmentSchemesDir) options.schemesDir = environmentSchemesDir;
  bool dumpRequested = false;
  bool optionsEnded = false;

  // Returns a copy of the outcome, with the options read so far still in it; only ok tells the
  // caller not to use them.
  auto fail = [&outcome](std::string error) {
    outcome.ok = false;
    outcome.error = std::move(error);
    return outcome;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are too short to be options and count as files; after "--"
    // so does a word like "--xsd".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    if (arg == "--xsd") {
      options.xsd = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    std::string name = arg;
    std::optional<std::string> value;
    // Only the first = splits, so --schemes=/a=b gives the folder /a=b, and --jobs= gives an empty
    // value, not a missing one. The flags above are matched as whole words, so --xsd=1 gets this
    // far and is refused as unknown.
    if (std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (name != "--schemes" && name != "--format" && name != "--jobs" && name != "--dump-schema")
      return fail("unknown option: " + arg);
    // Has to come before the general rule for a missing value, which would take the next word: in
    // "--jobs a.xml" the file stays a file, while in "--jobs 4 a.xml" the 4 is taken below.
    if (!value && name == "--jobs" && (i + 1 >= args.size() || !looksLikeJobs(args[i + 1]))) {
      options.jobs = kJobsOfCores;
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) return fail("option " + name + " needs a value");
      // Moving i consumes the value, so the loop does not read it again as a file or option. It is
      // taken whatever it looks like, even with a leading dash.
      value = args[++i];
    }
    if (name == "--schemes") {
      options.schemesDir = *value;
    } else if (name == "--format") {
      if (*value == "text")
        options.format = Format::Text;
      else if (*value == "json")
        options.format = Format::Json;
      else
        return fail("bad value of --format: \"" + *value + "\" (text or json)");
    } else if (name == "--jobs") {
      std::optional<int> jobs = parseJobs(*value);
      if (!jobs)
        return fail("bad value of --jobs: \"" + *value + "\" (a whole number from 1 to 1024)");
      options.jobs = *jobs;
    } else {
      if (value->empty()) return fail("option --dump-schema needs a schema title");
      options.dumpSchemaTitle = *value;
      dumpRequested = true;
    }
  }

  // Help and version need neither folder nor files, so they leave before those checks; a wrong
  // word anywhere in the line has already failed.
  if (options.help || options.version) {
    outcome.ok = true;
    return outcome;
  }
  // An empty std::function tests as false, and calling it would throw, so the test covers callers
  // that pass no lookup.
  if (options.schemesDir.empty() && savedSchemesDir) options.schemesDir = savedSchemesDir();
  if (options.schemesDir.empty())
    return fail(
        "no schema folder: give --schemes DIR, set OSTREL_SCHEMES_DIR, or keep one for the "
        "viewer (ostrel-view --schemes DIR), which stores it as XSDSchemesDir under "
        "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR");
  if (dumpRequested && !options.files.empty()) return fail("--dump-schema takes no files");
  if (!dumpRequested && options.files.empty()) return fail("no files to check");
  outcome.ok = true;
  return outcome;
}

}  // namespace ostrel::xmlcheck

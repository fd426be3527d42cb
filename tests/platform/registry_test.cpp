// The settings hive: kinds and their records in the file, keys by path in any letter case,
// atomic replacement, a file that is not a hive, and writers side by side.

#include "platform/registry/hive.h"

#include "platform/registry/hive_p.h"
#include "platform/ui/prompter.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::registry {
namespace {

using test_support::ScopedEnv;
using test_support::TempDir;

const char* const kKey = "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\XMLViewForm";

using ostrel::testing::entries;
using ostrel::testing::readAll;

Value valueOf(const Hive& hive, std::string_view key, std::string_view name) {
  Key opened;
  Value value{ValueKind::Other, "unread"};
  if (hive.openKey(key, opened) == kOk) (void)opened.read(name, 1 << 20, value);
  return value;
}

class HiveTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(m_tmp.path().empty()); }

  TempDir m_tmp{"ostrel-hive"};
  std::string m_folder = m_tmp.pathOf("Ostrel");
  std::string m_file = m_folder + "/registry.json";
  Hive m_hive{m_file};
  ui::RecordingPrompter m_recorder;
  ui::ScopedPrompter m_scope{m_recorder};
};

// Each kind is written to the file in its readable record and read back byte for byte.
TEST_F(HiveTest, KindsRoundTripThroughTheirRecords) {
  struct Case {
    Value value;
    const char* record;
  };
  const Case cases[] = {
      {Value::text("C:/Данные/"), R"({"kind":"string","text":"C:/Данные/"})"},
      {Value::text("", ValueKind::ExpandString), R"({"kind":"expandable-string","text":""})"},
      {Value{ValueKind::String, std::string("a\0b\0", 4)}, R"({"kind":"string","hex":"61006200"})"},
      {Value{ValueKind::String, "\xff\xfe"}, R"({"kind":"string","hex":"fffe"})"},
      {Value::text("\xc3("), R"({"kind":"string","hex":"c32800"})"},
      {Value{ValueKind::Binary, std::string("\x00\x01\xff", 3)},
       R"({"kind":"binary","hex":"0001ff"})"},
      {Value::number(-2), R"({"kind":"number","number":-2})"},
      {Value{ValueKind::NumberBigEndian, std::string("\x00\x00\x01\x02", 4)},
       R"({"kind":"number-big-endian","number":258})"},
      {Value{ValueKind::Number, "\x01\x02"}, R"({"kind":"number","hex":"0102"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(detail::encodeValue(c.value).dump(), c.record);
    EXPECT_EQ(detail::decodeValue(nlohmann::ordered_json::parse(c.record)), c.value);
    ASSERT_EQ(m_hive.setValue(kKey, "V", c.value), kOk);
    EXPECT_EQ(valueOf(m_hive, kKey, "V"), c.value);
  }
  EXPECT_TRUE(m_recorder.messages().empty());
}

// Records this program cannot read are values of the kind Other, and stay in the file as they
// were when other values are written.
TEST_F(HiveTest, UnknownRecordsAreKeptAsTheyAre) {
  const char* const records[] = {
      R"({"kind":"multi-string","data":["a","b"]})",
      R"({"kind":"number","number":4294967296})",
      R"({"kind":"number","text":"12"})",
      R"({"kind":"binary","hex":"0g"})",
      R"({"text":"no kind"})",
      R"("bare")",
  };
  for (const char* record : records) {
    SCOPED_TRACE(record);
    EXPECT_EQ(detail::decodeValue(nlohmann::ordered_json::parse(record)).kind, ValueKind::Other);
  }
  m_tmp.write("Ostrel/registry.json",
              std::string(R"({"keys":{"K":{"M":{"kind":"multi-string","data":["a","b"]}}}})"));
  ASSERT_EQ(m_hive.setValue("K", "N", Value::number(1)), kOk);
  const auto doc = nlohmann::ordered_json::parse(readAll(m_file));
  EXPECT_EQ(doc["keys"]["K"]["M"].dump(), R"({"kind":"multi-string","data":["a","b"]})");
  EXPECT_EQ(valueOf(m_hive, "K", "M").kind, ValueKind::Other);
  EXPECT_EQ(valueOf(m_hive, "K", "N"), Value::number(1));
}

// Key paths and value names match in any letter case and keep the spelling first written;
// every key on the way to a new one is made.
TEST_F(HiveTest, KeysMatchInAnyLetterCaseAndKeepTheirSpelling) {
  ASSERT_EQ(m_hive.setValue("Software\\Ostrel\\App", "LastDir", Value::text("/a/")), kOk);
  ASSERT_EQ(m_hive.setValue("SOFTWARE\\ostrel\\APP\\Deep\\Er", "lastdir", Value::text("/b/")), kOk);
  ASSERT_EQ(m_hive.setValue("software\\OSTREL\\app", "LASTDIR", Value::text("/c/")), kOk);

  Key key;
  ASSERT_EQ(m_hive.openKey("SOFTWARE\\OSTREL\\APP\\", key), kOk);
  EXPECT_EQ(key.path(), "Software\\Ostrel\\App");
  ASSERT_EQ(key.values().size(), 1u);
  EXPECT_EQ(key.values()[0].first, "LastDir");
  EXPECT_EQ(key.values()[0].second, Value::text("/c/"));

  const auto doc = nlohmann::ordered_json::parse(readAll(m_file));
  std::vector<std::string> paths;
  for (auto it = doc["keys"].begin(); it != doc["keys"].end(); ++it) paths.push_back(it.key());
  EXPECT_EQ(paths, (std::vector<std::string>{"Software", "Software\\Ostrel",
                                             "Software\\Ostrel\\App", "Software\\Ostrel\\App\\Deep",
                                             "Software\\Ostrel\\App\\Deep\\Er"}));
  EXPECT_EQ(m_hive.openKey("Software\\Ostrel\\Other", key), kNotFound);
}

// Reads and writes report what went wrong as codes.
TEST_F(HiveTest, FailuresAreCodes) {
  Key key;
  EXPECT_EQ(m_hive.openKey(kKey, key), kNotFound);  // no file yet
  EXPECT_FALSE(std::filesystem::exists(m_folder)) << "a read makes nothing";
  for (const char* path : {"A\\\\B", "\\A", "A\\\\", "\xff"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(m_hive.openKey(path, key), kInvalidParameter);
    EXPECT_EQ(m_hive.createKey(path, key), kInvalidParameter);
    EXPECT_EQ(m_hive.setValue(path, "V", Value::number(1)), kInvalidParameter);
  }
  ASSERT_EQ(m_hive.createKey("K", key), kOk);
  size_t size = 0;
  ValueKind kind = ValueKind::Other;
  ASSERT_EQ(m_hive.setValue("K", "Long", Value::text(std::string(4096, 'x'))), kOk);
  ASSERT_EQ(m_hive.setValue("K", "Fits", Value::text(std::string(4095, 'x'))), kOk);
  ASSERT_EQ(m_hive.openKey("K", key), kOk);
  EXPECT_EQ(key.query("Long", 4096, kind, size), kMoreData);
  EXPECT_EQ(size, 4097u);
  Value value;
  EXPECT_EQ(key.read("Long", 4096, value), kMoreData);
  EXPECT_EQ(key.query("Fits", 4096, kind, size), kOk);
  EXPECT_EQ(kind, ValueKind::String);
  EXPECT_EQ(size, 4096u);
  EXPECT_EQ(key.query("None", 4096, kind, size), kNotFound);

  // The lock file is a folder: no change can be made.
  std::filesystem::remove(m_file + ".lock");
  ASSERT_TRUE(std::filesystem::create_directory(m_file + ".lock"));
  EXPECT_EQ(m_hive.setValue("K", "V", Value::number(1)), kCannotWrite);
  EXPECT_EQ(m_hive.createKey("K", key), kOk) << "an existing key needs no change";
  EXPECT_EQ(m_hive.createKey("K\\New", key), kCannotWrite);

  // The hive file is a folder.
  Hive folderHive(m_tmp.folder("folder.json"));
  EXPECT_EQ(folderHive.openKey("K", key), kCannotOpen);
  // The folder of the hive is a file.
  Hive underFile(m_tmp.write("plain") + "/registry.json");
  EXPECT_EQ(underFile.openKey("K", key), kNotFound);
  EXPECT_EQ(underFile.setValue("K", "V", Value::number(1)), kCannotWrite);

  // A hive file that the user may not read.
  std::filesystem::remove(m_file + ".lock");
  ::chmod(m_tmp.path().c_str(), 0755);
  ::chmod(m_folder.c_str(), 0755);
  ::chmod(m_file.c_str(), 0);
  EXPECT_EQ(testing::runUnprivileged([this] {
              Key denied;
              return std::to_string(m_hive.openKey("K", denied));
            }),
            std::to_string(kAccessDenied));
  EXPECT_TRUE(m_recorder.messages().empty());
}

// A refused replacement leaves the value as it was.
TEST_F(HiveTest, ReplaceRuleCanRefuse) {
  ASSERT_EQ(m_hive.setValue(kKey, "ViewMode", Value::text("text")), kOk);
  auto numbersOnly = [](const Value& existing) { return existing.kind == ValueKind::Number; };
  EXPECT_EQ(m_hive.setValue(kKey, "ViewMode", Value::number(2), numbersOnly), kDataTypeMismatch);
  EXPECT_EQ(valueOf(m_hive, kKey, "ViewMode"), Value::text("text"));
  EXPECT_EQ(m_hive.setValue(kKey, "Fresh", Value::number(2), numbersOnly), kOk)
      << "no value to refuse";
}

// The file is replaced whole: a reader of the old file still reads the old hive in full, and
// nothing is left beside it but the lock file.
TEST_F(HiveTest, WritesReplaceTheFileWhole) {
  ASSERT_EQ(m_hive.setValue(kKey, "ViewMode", Value::number(1)), kOk);
  const std::string before = readAll(m_file);
  int oldFile = ::open(m_file.c_str(), O_RDONLY);
  ASSERT_GE(oldFile, 0);
  ASSERT_EQ(m_hive.setValue(kKey, "ViewMode", Value::number(2)), kOk);
  std::string seen(before.size() + 16, '\0');
  ssize_t n = ::pread(oldFile, seen.data(), seen.size(), 0);
  ::close(oldFile);
  ASSERT_GE(n, 0);
  seen.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(seen, before);
  EXPECT_EQ(valueOf(m_hive, kKey, "ViewMode"), Value::number(2));
  EXPECT_EQ(entries(m_folder), (std::vector<std::string>{"registry.json", "registry.json.lock"}));
  EXPECT_EQ(readAll(m_file),
            "{\n  \"keys\": {\n"
            "    \"Software\": {},\n"
            "    \"Software\\\\Ostrel\": {},\n"
            "    \"Software\\\\Ostrel\\\\OSTRELXMLVIEWER\": {},\n"
            "    \"Software\\\\Ostrel\\\\OSTRELXMLVIEWER\\\\MAIN\": {},\n"
            "    \"Software\\\\Ostrel\\\\OSTRELXMLVIEWER\\\\MAIN\\\\XMLViewForm\": {\n"
            "      \"ViewMode\": {\n        \"kind\": \"number\",\n        \"number\": 2\n      }\n"
            "    }\n  },\n  \"version\": 1\n}\n");
}

// A hive file that is a link to a file elsewhere stays a link; the file it names is replaced.
TEST_F(HiveTest, LinkedHiveFileStaysLinked) {
  const std::string target = m_tmp.write("elsewhere/settings.json", "{}");
  m_tmp.folder("Ostrel");
  ASSERT_EQ(::symlink(target.c_str(), m_file.c_str()), 0);
  ASSERT_EQ(m_hive.setValue(kKey, "ViewMode", Value::number(2)), kOk);
  EXPECT_TRUE(std::filesystem::is_symlink(m_file));
  EXPECT_EQ(valueOf(Hive(target), kKey, "ViewMode"), Value::number(2));
  EXPECT_EQ(valueOf(m_hive, kKey, "ViewMode"), Value::number(2));
}

// A file that is not a hive is renamed aside with its bytes, reported once, and a fresh hive
// starts; an empty file or an empty object is simply an empty hive.
TEST_F(HiveTest, FileThatIsNotAHiveIsKeptAside) {
  const std::string cases[] = {
      "{not json",
      "[1, 2]",
      R"({"keys": 5})",
      R"({"keys": {"A": 1}})",
      "{\"keys\": {\"\xff\": {}}}",
      std::string(100, '[') + std::string(100, ']'),
  };
  for (const auto& content : cases) {
    SCOPED_TRACE(content);
    std::filesystem::remove_all(m_folder);
    m_recorder.clear();
    m_tmp.write("Ostrel/registry.json", content);
    Key key;
    EXPECT_EQ(m_hive.openKey(kKey, key), kNotFound);
    std::vector<std::string> names = entries(m_folder);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind("registry.json.corrupt-", 0), 0u);
    EXPECT_EQ(names[0].size(), std::string("registry.json.corrupt-20261222-083000").size());
    EXPECT_EQ(names[1], "registry.json.lock");
    const std::string aside = m_folder + "/" + names[0];
    EXPECT_EQ(readAll(aside), content);
    ASSERT_EQ(m_recorder.messages().size(), 1u);
    EXPECT_EQ(m_recorder.messages()[0].icon, ui::Icon::Warning);
    EXPECT_EQ(m_recorder.texts()[0], "Файл настроек " + m_file +
                                         " повреждён и не может быть прочитан. Он сохранён под "
                                         "именем " +
                                         aside + ", настройки начаты заново.");
    EXPECT_EQ(m_hive.openKey(kKey, key), kNotFound);
    ASSERT_EQ(m_hive.setValue(kKey, "ViewMode", Value::number(1)), kOk);
    EXPECT_EQ(valueOf(m_hive, kKey, "ViewMode"), Value::number(1));
    EXPECT_EQ(m_recorder.messages().size(), 1u) << "reported once";
    EXPECT_EQ(readAll(aside), content);
  }
  for (const char* content : {"", "{}", R"({"keys": {}})"}) {
    SCOPED_TRACE(content);
    std::filesystem::remove_all(m_folder);
    m_recorder.clear();
    m_tmp.write("Ostrel/registry.json", content);
    ASSERT_EQ(m_hive.setValue(kKey, "ViewMode", Value::number(1)), kOk);
    EXPECT_EQ(entries(m_folder), (std::vector<std::string>{"registry.json", "registry.json.lock"}));
    EXPECT_TRUE(m_recorder.messages().empty());
  }
}

// A damaged file that cannot be renamed stays untouched: reported once, read as an empty hive,
// changes refused.
TEST_F(HiveTest, DamagedFileThatCannotBeRenamedIsLeftUntouched) {
  m_tmp.write("Ostrel/registry.json", "{not json");
  // The folder is the test's; the hive works in it as a user who may read but not write there:
  // first without a lock file (which it cannot make), then with one.
  ASSERT_EQ(::chmod(m_tmp.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(m_file.c_str(), 0644), 0);
  auto readAndWrite = [this] {
    return testing::runUnprivileged([this] {
      Key key;
      std::string out = std::to_string(m_hive.openKey(kKey, key)) + " " +
                        std::to_string(m_hive.openKey(kKey, key)) + " " +
                        std::to_string(m_hive.setValue(kKey, "ViewMode", Value::number(1))) + "\n";
      for (const std::string& text : m_recorder.texts()) out += text + "\n";
      return out;
    });
  };
  const std::string report = "Файл настроек " + m_file +
                             " повреждён и не может быть прочитан, а переименовать его не удалось. "
                             "Настройки не будут сохраняться, пока этот файл не исправлен или не "
                             "удалён.\n";
  const std::string notFound = std::to_string(kNotFound) + " " + std::to_string(kNotFound) + " ";
  ASSERT_EQ(::chmod(m_folder.c_str(), ::geteuid() == 0 ? 0755 : 0555), 0);
  EXPECT_EQ(readAndWrite(), notFound + std::to_string(kCannotWrite) + "\n" + report);
  ::chmod(m_folder.c_str(), 0700);
  m_tmp.write("Ostrel/registry.json.lock", "");
  ASSERT_EQ(::chmod((m_file + ".lock").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(m_folder.c_str(), ::geteuid() == 0 ? 0755 : 0555), 0);
  EXPECT_EQ(readAndWrite(), notFound + std::to_string(kBadDatabase) + "\n" + report);
  ::chmod(m_folder.c_str(), 0700);
  EXPECT_EQ(readAll(m_file), "{not json");
}

// Writers in two processes, and in threads of one, each keep every value they wrote.
TEST_F(HiveTest, WritersSideBySideLoseNothing) {
  constexpr int kPerWriter = 40;
  auto writeMany = [this](const std::string& prefix) {
    int failures = 0;
    for (int i = 0; i < kPerWriter; ++i)
      if (m_hive.setValue(kKey, prefix + std::to_string(i), Value::number(i)) != kOk) ++failures;
    return failures;
  };
  std::vector<pid_t> children;
  for (const char* prefix : {"p", "q"}) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(writeMany(prefix) == 0 ? 0 : 1);
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  std::vector<int> threadFailures(2, -1);
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      threadFailures[static_cast<std::size_t>(t)] = writeMany("t" + std::to_string(t) + "_");
    });
  for (auto& thread : threads) thread.join();
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(threadFailures, (std::vector<int>{0, 0}));
  Key key;
  ASSERT_EQ(m_hive.openKey(kKey, key), kOk);
  EXPECT_EQ(key.values().size(), 4u * kPerWriter);
  for (const char* prefix : {"p", "q", "t0_", "t1_"})
    for (int i = 0; i < kPerWriter; ++i) {
      Value value;
      EXPECT_EQ(key.read(prefix + std::to_string(i), 4, value), kOk) << prefix << i;
      EXPECT_EQ(value, Value::number(i));
    }
}

// The hive lives in the configuration folder of the XDG rules.
TEST(HiveLocationTest, DefaultFilePath) {
  struct Case {
    std::optional<std::string> xdg;
    const char* expected;
  };
  const Case cases[] = {
      {std::string("/cfg"), "/cfg/Ostrel/registry.json"},
      {std::string("/cfg/"), "/cfg/Ostrel/registry.json"},
      {std::string(""), "/home/u/.config/Ostrel/registry.json"},
      {std::string("relative"), "/home/u/.config/Ostrel/registry.json"},
      {std::nullopt, "/home/u/.config/Ostrel/registry.json"},
  };
  ScopedEnv home("HOME", std::string("/home/u"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(Hive::defaultFilePath(), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::registry

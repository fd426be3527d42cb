// The settings store: key paths, reads with their defaults and kinds, writes with the kind
// rule, and the exact messages of each failing step.

#include "services/clsRegistry.h"

#include "platform/registry/hive.h"
#include "platform/ui/prompter.h"
#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ostrel {
namespace {

using registry::Value;
using registry::ValueKind;
using test_support::ScopedEnv;
using test_support::TempDir;

const char* const kForm = "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\XMLViewForm";
constexpr RegistryRoot kUser = RegistryRoot::CurrentUser;

using ostrel::testing::readAll;

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(m_tmp.path().empty()); }

  // Stores a value directly in the hive, as another program might have left it.
  void store(const std::string& name, const Value& value, const std::string& key = kForm) {
    ASSERT_EQ(m_hive.setValue(key, name, value), registry::kOk);
  }
  Value stored(const std::string& name, const std::string& key = kForm) {
    registry::Key opened;
    Value value{ValueKind::Other, "unread"};
    if (m_hive.openKey(key, opened) == registry::kOk) (void)opened.read(name, 1 << 20, value);
    return value;
  }

  TempDir m_tmp{"ostrel-registry"};
  ScopedEnv m_config{"XDG_CONFIG_HOME", m_tmp.path()};
  std::string m_file = m_tmp.pathOf("Ostrel/registry.json");
  registry::Hive m_hive{m_file};
  ui::RecordingPrompter m_recorder;
  ui::ScopedPrompter m_scope{m_recorder};
  clsRegistry m_registry;
};

// The key path of a product code, with the executable's name for an empty one.
TEST(GetRegKeyPathTest, Rows) {
  struct Case {
    const char* subKey;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {"MAIN\\XMLViewForm", "OstrelXMLViewer",
       "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\XMLViewForm"},
      {"MAIN\\DIR", "xmlViewer", "Software\\Ostrel\\XMLViewer\\MAIN\\DIR"},
      {"MAIN\\DIR", "XMLVIEWER", "Software\\Ostrel\\XMLViewer\\MAIN\\DIR"},
      {"", "abc", "Software\\Ostrel\\ABC\\"},
      {"Sub", "Прибор", "Software\\Ostrel\\ПРИБОР\\Sub"},
      {"MAIN\\DIR", "", "Software\\Ostrel\\SERVICES_TESTS\\MAIN\\DIR"},  // the test binary
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(GetRegKeyPath(c.subKey, c.code), c.expected);
  }
}

// The texts of the hive's error codes in the opening message.
TEST(RegistryErrorTextTest, Table) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {1, "Bad DB"},
      {2, "Не найден"},
      {3, "Не открыть"},
      {4, "Не прочесть"},
      {5, "Нет доступа на запись"},
      {6, "Недостаточно памяти"},
      {7, "Arena trashed"},
      {8, "Отказ в доступе"},
      {87, "Invalid parameters"},
      {259, "Перечисление завершено"},
      {234, "<неизвестная ошибка>"},
      {-1, "<неизвестная ошибка>"},
  };
  for (const auto& [code, text] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(registryErrorText(code), text);
  }
  EXPECT_STREQ(registryRootName(RegistryRoot::CurrentUser), "HKEY_CURRENT_USER");
}

// Reads by what is stored: the default where nothing is, the number reading of texts, the
// kinds cut or taken as they lie, and the messages of values that cannot be read.
TEST_F(RegistryTest, ReadsByWhatIsStored) {
  struct Case {
    const char* label;
    std::optional<Value> value;  // stored as "V" in the form's key; none: the key stays empty
    std::string asString;        // read with the default "def"
    int32_t asNumber;            // read with the default 7
    std::string message;         // shown by each of the two reads
  };
  const std::string longText(4096, 'x');
  const Case cases[] = {
      {"nothing stored", std::nullopt, "def", 7, ""},
      {"text 12", Value::text("12"), "12", 12, ""},
      {"letters", Value::text("abc"), "abc", 0, ""},
      {"empty text", Value::text(""), "", 0, ""},
      {"blanks around", Value::text(" 12 "), " 12 ", 12, ""},
      {"negative fraction", Value::text("-2.5"), "-2.5", -3, ""},
      {"fraction", Value::text("2.7"), "2.7", 2, ""},
      {"exponent", Value::text("1e3"), "1e3", 1000, ""},
      {"digits then letters", Value::text("12abc"), "12abc", 0, ""},
      {"beyond 32 bits", Value::text("99999999999"), "99999999999", 0, ""},
      {"number", Value::number(-42), "-42", -42, ""},
      {"cut at the first NUL", Value{ValueKind::ExpandString, std::string("5\0six\0", 6)}, "5", 5,
       ""},
      {"binary keeps its NUL", Value{ValueKind::Binary, std::string("a\0b", 3)},
       std::string("a\0b", 3), 0, ""},
      {"big-endian taken as it lies", Value{ValueKind::NumberBigEndian, std::string("\0\0\0\1", 4)},
       "16777216", 16777216, ""},
      {"4095 bytes and the NUL fit", Value::text(std::string(4095, 'x')), std::string(4095, 'x'), 0,
       ""},
      {"longer than the buffer", Value::text(longText), "def", 7,
       "Ошибка №234 при вызове функции RegQueryEx (lKeyValueExists): sKeyValueName=V"},
      {"number of three bytes", Value{ValueKind::Number, "\1\2\3"}, "def", 7,
       "Ошибка №87 при вызове функции RegQueryNumericValue (lGetValue): sKeyValueName = V"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(m_tmp.pathOf("Ostrel"));
    if (c.value) store("V", *c.value);
    m_recorder.clear();
    EXPECT_EQ(m_registry.GetValueAsString(kUser, kForm, "V", "def"), c.asString);
    EXPECT_EQ(m_registry.GetValueAsNumber(kUser, kForm, "V", 7), c.asNumber);
    std::vector<std::string> expected;
    if (!c.message.empty()) expected = {c.message, c.message};
    EXPECT_EQ(m_recorder.texts(), expected);
    for (const auto& message : m_recorder.messages()) EXPECT_EQ(message.icon, ui::Icon::Error);
  }
}

// A missing key or a missing value gives the default without a word.
TEST_F(RegistryTest, MissingKeyOrValueGivesTheDefaultSilently) {
  EXPECT_EQ(m_registry.GetValueAsString(kUser, kForm, "LastDir", ""), "");
  EXPECT_EQ(m_registry.GetValueAsNumber(kUser, kForm, "ViewMode", 0), 0);
  EXPECT_FALSE(std::filesystem::exists(m_tmp.pathOf("Ostrel"))) << "a read makes nothing";
  store("Other", Value::number(1));
  const std::string before = readAll(m_file);
  EXPECT_EQ(m_registry.GetValueAsString(kUser, kForm, "LastDir", "/home/"), "/home/");
  EXPECT_EQ(m_registry.GetValueAsNumber(kUser, kForm, "VSplitterLeft", 3000), 3000);
  EXPECT_TRUE(m_recorder.messages().empty());
  EXPECT_EQ(readAll(m_file), before);
}

// A value of a kind this program does not know gives the read mismatch message and the default.
TEST_F(RegistryTest, UnknownKindGivesTheReadMismatch) {
  m_tmp.write("Ostrel/registry.json",
              std::string(R"({"keys":{")") +
                  "Software\\\\Ostrel\\\\OSTRELXMLVIEWER\\\\MAIN\\\\XMLViewForm" +
                  R"(":{"ViewMode":{"kind":"multi-string","data":["1"]}}}})");
  EXPECT_EQ(m_registry.GetValueAsNumber(kUser, kForm, "viewmode", 4), 4);
  EXPECT_EQ(m_recorder.texts(),
            std::vector<std::string>{"Ошибка несоответствия типов при чтении из реестра: "
                                     "sKeyValueName = viewmode"});
}

// Written values read back; the key path is made on the way, every level of it.
TEST_F(RegistryTest, WritesCreateTheKeysAndReadBack) {
  const std::string deep = "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR\\One\\Two";
  EXPECT_TRUE(m_registry.PutString(kUser, deep, "XMLWithSchemesDir", "/home/u/Документы/"));
  EXPECT_TRUE(m_registry.PutNumber(kUser, kForm, "ViewMode", 2));
  EXPECT_TRUE(m_registry.PutNumber(kUser, kForm, "VSplitterLeft", -5));
  EXPECT_EQ(m_registry.GetValueAsString(kUser, deep, "XMLWithSchemesDir", ""),
            "/home/u/Документы/");
  EXPECT_EQ(m_registry.GetValueAsNumber(kUser, kForm, "ViewMode", 0), 2);
  EXPECT_EQ(m_registry.GetValueAsNumber(kUser, kForm, "VSplitterLeft", 0), -5);
  EXPECT_EQ(stored("XMLWithSchemesDir", deep), Value::text("/home/u/Документы/"));
  EXPECT_EQ(stored("ViewMode"), Value::number(2));
  for (const char* level :
       {"Software", "Software\\Ostrel", "Software\\Ostrel\\OSTRELXMLVIEWER",
        "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN", "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR",
        "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR\\One"}) {
    SCOPED_TRACE(level);
    registry::Key key;
    EXPECT_EQ(m_hive.openKey(level, key), registry::kOk);
  }
  // The shared object serves the same hive.
  EXPECT_EQ(clsRegistry::shared().GetValueAsNumber(kUser, kForm, "ViewMode", 0), 2);
  EXPECT_TRUE(m_recorder.messages().empty());
}

// A write meets a value of the same name: the kinds that fit are replaced, the others keep the
// old value with the write mismatch message.
TEST_F(RegistryTest, WritesKeepTheKindRule) {
  struct Case {
    const char* label;
    Value before;
    bool number;  // PutNumber 3, else PutString "new"
    bool written;
    Value after;
  };
  const Case cases[] = {
      {"number over text", Value::text("1"), true, false, Value::text("1")},
      {"text over number", Value::number(1), false, false, Value::number(1)},
      {"text over binary", Value{ValueKind::Binary, "b"}, false, false,
       Value{ValueKind::Binary, "b"}},
      {"number over binary", Value{ValueKind::Binary, "b"}, true, false,
       Value{ValueKind::Binary, "b"}},
      {"number over number", Value::number(1), true, true, Value::number(3)},
      {"number over big-endian", Value{ValueKind::NumberBigEndian, std::string(4, '\0')}, true,
       true, Value::number(3)},
      {"text over text", Value::text("old"), false, true, Value::text("new")},
      {"text over expandable", Value::text("old", ValueKind::ExpandString), false, true,
       Value::text("new")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    store("ViewMode", c.before);
    m_recorder.clear();
    bool written = c.number ? m_registry.PutNumber(kUser, kForm, "ViewMode", 3)
                            : m_registry.PutString(kUser, kForm, "ViewMode", "new");
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(stored("ViewMode"), c.after);
    std::vector<std::string> expected;
    if (!c.written)
      expected = {"Ошибка несоответствия типов при записи в реестр: sKeyValueName = ViewMode"};
    EXPECT_EQ(m_recorder.texts(), expected);
  }
}

// Each failing step shows its own message, with the code of the hive.
TEST_F(RegistryTest, FailingStepsShowTheirMessages) {
  const std::string hive = "hKeyMain=HKEY_CURRENT_USER, sSubKeyName=";
  // The key path has an empty part.
  EXPECT_EQ(m_registry.GetValueAsNumber(kUser, "Software\\\\Ostrel", "ViewMode", 9), 9);
  EXPECT_FALSE(m_registry.PutNumber(kUser, "Software\\\\Ostrel", "ViewMode", 1));
  EXPECT_EQ(m_recorder.texts(),
            (std::vector<std::string>{
                "Ошибка №87 (Invalid parameters) при вызове функции RegOpenKeyEx (lOpenKey): " +
                    hive + "Software\\\\Ostrel",
                "Ошибка №87 при вызове функции RegCreateKeyEx (lCreateKey): " + hive +
                    "Software\\\\Ostrel"}));

  // Without creation a missing key fails, with the opening message only when asked for.
  m_recorder.clear();
  EXPECT_FALSE(m_registry.PutString(kUser, kForm, "LastDir", "/x/", false));
  EXPECT_FALSE(m_registry.PutString(kUser, kForm, "LastDir", "/x/", false, true));
  EXPECT_EQ(
      m_recorder.texts(),
      std::vector<std::string>{
          "Ошибка №2 (Не найден) при вызове функции RegOpenKeyEx (lOpenKey): " + hive + kForm});
  store("LastDir", Value::text("/old/"));
  EXPECT_TRUE(m_registry.PutString(kUser, kForm, "LastDir", "/x/", false));
  EXPECT_EQ(stored("LastDir"), Value::text("/x/"));

  // No change can be made to the hive (its lock file is a folder): the key exists, the write fails.
  m_recorder.clear();
  std::filesystem::remove(m_file + ".lock");
  ASSERT_TRUE(std::filesystem::create_directory(m_file + ".lock"));
  EXPECT_FALSE(m_registry.PutString(kUser, kForm, "LastDir", "/y/"));
  EXPECT_FALSE(m_registry.PutNumber(kUser, kForm, "ViewMode", 1));
  EXPECT_FALSE(m_registry.PutNumber(kUser, kForm + std::string("\\New"), "ViewMode", 1));
  EXPECT_EQ(
      m_recorder.texts(),
      (std::vector<std::string>{
          "Ошибка №5 при вызове функции RegSetStringValue (lPutValue): sKeyValueName=LastDir, "
          "sKeyValue=/y/",
          "Ошибка №5 при вызове функции RegSetNumericValue (lPutValue): sKeyValueName=ViewMode, "
          "sKeyValue=",
          "Ошибка №5 при вызове функции RegCreateKeyEx (lCreateKey): " + hive + kForm + "\\New"}));
  EXPECT_EQ(stored("LastDir"), Value::text("/x/"));

  // The hive file is a folder: it cannot be opened.
  m_recorder.clear();
  std::filesystem::remove_all(m_tmp.pathOf("Ostrel"));
  m_tmp.folder("Ostrel/registry.json");
  EXPECT_EQ(m_registry.GetValueAsString(kUser, kForm, "LastDir", "def"), "def");
  EXPECT_EQ(
      m_recorder.texts(),
      std::vector<std::string>{
          "Ошибка №3 (Не открыть) при вызове функции RegOpenKeyEx (lOpenKey): " + hive + kForm});
  for (const auto& message : m_recorder.messages()) {
    EXPECT_EQ(message.icon, ui::Icon::Error);
    EXPECT_EQ(message.title, "OstrelXMLViewer");
  }
}

// A hive file that is not a hive: the settings start afresh with one warning, the file is
// kept beside under another name.
TEST_F(RegistryTest, DamagedHiveGivesDefaultsAndOneWarning) {
  m_tmp.write("Ostrel/registry.json", "{\"keys\": ");
  EXPECT_EQ(m_registry.GetValueAsNumber(kUser, kForm, "ViewMode", 0), 0);
  EXPECT_EQ(m_registry.GetValueAsString(kUser, kForm, "LastDir", ""), "");
  EXPECT_TRUE(m_registry.PutNumber(kUser, kForm, "ViewMode", 1));
  EXPECT_EQ(m_registry.GetValueAsNumber(kUser, kForm, "ViewMode", 0), 1);
  ASSERT_EQ(m_recorder.messages().size(), 1u);
  EXPECT_EQ(m_recorder.messages()[0].icon, ui::Icon::Warning);
  std::string aside;
  for (const auto& e : std::filesystem::directory_iterator(m_tmp.pathOf("Ostrel")))
    if (e.path().filename().string().rfind("registry.json.corrupt-", 0) == 0) aside = e.path();
  ASSERT_FALSE(aside.empty());
  EXPECT_EQ(readAll(aside), "{\"keys\": ");
  EXPECT_EQ(m_recorder.texts()[0],
            "Файл настроек " + m_file +
                " повреждён и не может быть прочитан. Он сохранён под именем " + aside +
                ", настройки начаты заново.");
}

}  // namespace
}  // namespace ostrel

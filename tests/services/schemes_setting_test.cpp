// The folders kept for the user: their key whatever the executable, and round trips.

#include "services/schemes_setting.h"

#include "platform/registry/hive.h"
#include "platform/ui/prompter.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

using test_support::TempDir;

// Each folder is kept under its own name in that key, beside the other, as other programs read
// it; none is kept at first.
TEST(SchemesSetting, KeptBesideTheComponentsSettings) {
  struct Case {
    const char* valueName;
    std::string (*saved)(clsRegistry&);
    bool (*save)(std::string_view, clsRegistry&);
    const char* folder;
  };
  const Case cases[] = {
      {"XSDSchemesDir", &savedSchemesDir, &saveSchemesDir, "/srv/схемы/"},
      {"HTMLTemplatesDir", &savedTemplatesDir, &saveTemplatesDir, "/srv/шаблоны/"},
  };
  TempDir tmp{"ostrel-schemes-setting"};
  const std::string file = tmp.pathOf("Ostrel/registry.json");
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope{recorder};
  clsRegistry registry(file);
  EXPECT_EQ(schemesDirSettingKey(), "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valueName);
    EXPECT_EQ(c.saved(registry), "");
    ASSERT_TRUE(c.save(c.folder, registry));
  }
  registry::Hive hive(file);
  registry::Key key;
  ASSERT_EQ(hive.openKey("Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR", key), registry::kOk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valueName);
    EXPECT_EQ(c.saved(registry), c.folder);
    registry::Value value;
    ASSERT_EQ(key.read(c.valueName, 4096, value), registry::kOk);
    EXPECT_EQ(value, registry::Value::text(c.folder));
  }
  EXPECT_TRUE(recorder.messages().empty());
}

}  // namespace
}  // namespace ostrel

// The schema folder kept for the user: its key whatever the executable, and a round trip.

#include "services/schemes_setting.h"

#include "platform/registry/hive.h"
#include "platform/ui/prompter.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

using test_support::TempDir;

TEST(SchemesSetting, KeptBesideTheComponentsSettings) {
  TempDir tmp{"ostrel-schemes-setting"};
  const std::string file = tmp.pathOf("Ostrel/registry.json");
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope{recorder};
  clsRegistry registry(file);

  EXPECT_EQ(schemesDirSettingKey(), "Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR");
  EXPECT_EQ(savedSchemesDir(registry), "");  // none kept yet
  ASSERT_TRUE(saveSchemesDir("/srv/схемы/", registry));
  EXPECT_EQ(savedSchemesDir(registry), "/srv/схемы/");

  // Stored as a text value of that name in that key, as other programs read it.
  registry::Hive hive(file);
  registry::Key key;
  ASSERT_EQ(hive.openKey("Software\\Ostrel\\OSTRELXMLVIEWER\\MAIN\\DIR", key), registry::kOk);
  registry::Value value;
  ASSERT_EQ(key.read("XSDSchemesDir", 4096, value), registry::kOk);
  EXPECT_EQ(value, registry::Value::text("/srv/схемы/"));
  EXPECT_TRUE(recorder.messages().empty());
}

}  // namespace
}  // namespace ostrel

/*
 * Checks how a plugin identifier becomes a loaded object, and which folders are searched for its
 * module. The creation tests set a search path, call createObject, and then inspect either the
 * returned object or the number and description left in the ActivationError. The remaining tests
 * compare the folder computed from an executable's path, and the search list built from
 * environment variables, with expected values. The search path override and the environment are
 * shared by the whole process, so a test that changes them affects later ones unless they are put
 * back.
 */
#include "platform/activation/activation.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <dlfcn.h>
#include <unistd.h>
#include "tests/support/temp_dir.h"

namespace ostrel::activation {
namespace {

// Serves as both the identifier and the module's base name: the file looked for is this text plus
// ".so".
const char* kSaver = "OstrelXMLUtils.XMLUtilsSrv";
const std::string kBuiltPlugins = std::string(OSTREL_BINARY_DIR) + "/lib/ostrel/plugins";

using TempDir = ::ostrel::test_support::TempDir;

// Restores the default search for the next test.
class ActivationTest : public ::testing::Test {
protected:
  // Runs even when a failed ASSERT leaves the test body early, so an override naming a deleted
  // temporary folder does not outlive its test.
  void TearDown() override { setPluginSearchPath(std::nullopt); }
};

// Only plain names are identifiers: nothing that could name a file elsewhere.
TEST_F(ActivationTest, IdentifiersArePlainNames) {
  struct Case {
    const char* identifier;
    bool valid;
  } cases[] = {{"OstrelXMLUtils.XMLUtilsSrv", true},
               {"HtmlTemplateX.Render", true},
               {"a_b.1", true},
               {"", false},
               {"../x", false},
               {"/lib/x", false},
               {"a/b", false},
               {".hidden", false},
               {"a b", false},
               {"a\\b", false},
               {"имя", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    EXPECT_EQ(isValidIdentifier(c.identifier), c.valid);
    // Only rejected names go on to createObject, so this test needs no plugin on disk.
    if (!c.valid) {
      ActivationError error;
      EXPECT_EQ(createObject(c.identifier, error), nullptr);
      EXPECT_EQ(error.number, 429);
      EXPECT_EQ(error.description, "Не удается создать объект " + std::string(c.identifier) +
                                       ": недопустимый программный идентификатор");
    }
  }
}

// The built saver plugin is found, loaded and answers its operations.
TEST_F(ActivationTest, CreatesTheSaver) {
  TempDir empty;
  // The empty folder comes first to prove that a folder without the module does not end the
  // search.
  setPluginSearchPath(std::vector<std::string>{empty.path(), kBuiltPlugins});
  ActivationError error;
  auto object = createObject(kSaver, error);
  ASSERT_NE(object, nullptr) << error.description;
  EXPECT_EQ(error.number, 0);
  EXPECT_EQ(object->path(), kBuiltPlugins + "/" + kSaver + ".so");
  EXPECT_EQ(object->api().abi_version, OSTREL_PLUGIN_ABI_VERSION);
  EXPECT_NE(object->api().save_xml_string, nullptr);
  // An operation the plugin does not offer is a null pointer in its table, so a caller has to test
  // for null before calling.
  EXPECT_EQ(object->api().render_file, nullptr);
}

// Creation failures: number 429 and a description with the identifier and the reason.
TEST_F(ActivationTest, FailuresNameTheReason) {
  TempDir dir;
  {
    // The inner block closes the stream, so the bytes are on disk before createObject opens the
    // file.
    std::ofstream garbage(dir.path() + "/Garbage.Object.so");
    garbage << "not a shared object";
  }
  // A real shared object without the entry point: the XML library this test links.
  Dl_info info{};
  // dladdr returns nonzero on success, the reverse of symlink below. It gives the path of the
  // library that holds xmlFreeDoc.
  ASSERT_NE(::dladdr(reinterpret_cast<void*>(&xmlFreeDoc), &info), 0);
  ASSERT_EQ(::symlink(info.dli_fname, (dir.path() + "/No.Entry.so").c_str()), 0);
  setPluginSearchPath(std::vector<std::string>{dir.path()});
  struct Case {
    const char* identifier;
    std::string description;
  } cases[] = {
      {"Missing.Object",
       "Не удается создать объект Missing.Object: модуль Missing.Object.so не найден в папках "
       "модулей (" +
           dir.path() + ")"},
      {"Garbage.Object", "Не удается создать объект Garbage.Object: модуль " + dir.path() +
                             "/Garbage.Object.so не загружается: "},
      {"No.Entry", "Не удается создать объект No.Entry: в модуле " + dir.path() +
                       "/No.Entry.so нет точки входа ostrel_plugin_entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identifier);
    ActivationError error;
    EXPECT_EQ(createObject(c.identifier, error), nullptr);
    EXPECT_EQ(error.number, kCannotCreateObject);
    // Only the beginning is compared, because the "не загружается" message continues with a reason
    // this test does not fix.
    EXPECT_EQ(error.description.substr(0, c.description.size()), c.description);
  }
}

// The plugin folder sits beside the executable's folder, and two levels up from the private
// folder of a program kept out of the PATH.
TEST(PluginFolderTest, FollowsTheExecutable) {
  struct Case {
    const char* executable;
    const char* folder;
  };
  // For "/usr/bin/ostrel-xmlcheck", dropping the file name and "bin" leaves "/usr", to which
  // "/lib/ostrel/plugins" is added. The two-level rule needs whole folder names "libexec/ostrel",
  // so "mylibexec/ostrel" and "libexec/other" lose one level only. A relative or empty path gives
  // an empty result.
  const Case cases[] = {
      {"/usr/bin/ostrel-xmlcheck", "/usr/lib/ostrel/plugins"},
      {"/usr/libexec/ostrel/OstrelXMLViewer", "/usr/lib/ostrel/plugins"},
      {"/tmp/p/libexec/ostrel/OstrelXMLViewer", "/tmp/p/lib/ostrel/plugins"},
      {"/work/build/bin/OstrelXMLViewer", "/work/build/lib/ostrel/plugins"},
      {"/work/build/tests/platform_tests", "/work/build/lib/ostrel/plugins"},
      {"/opt/mylibexec/ostrel/OstrelXMLViewer", "/opt/mylibexec/lib/ostrel/plugins"},
      {"/usr/libexec/other/tool", "/usr/libexec/lib/ostrel/plugins"},
      {"/libexec/ostrel/OstrelXMLViewer", "/lib/ostrel/plugins"},
      {"/bin/tool", "/lib/ostrel/plugins"},
      {"relative/bin/tool", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(pluginFolderForExecutable(c.executable), c.folder);
  }
}

// $OSTREL_PLUGIN_PATH comes first, absolute folders only; OSTREL_PLUGIN_PATH_ONLY drops the
// default.
TEST_F(ActivationTest, SearchPathFromEnvironment) {
  const char* savedPath = std::getenv("OSTREL_PLUGIN_PATH");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer only
  // tells an unset variable from an empty one.
  std::string saved = savedPath != nullptr ? savedPath : "";
  ::setenv("OSTREL_PLUGIN_PATH", "/a:relative::/b/", 1);
  ::unsetenv("OSTREL_PLUGIN_PATH_ONLY");
  std::vector<std::string> folders = pluginSearchPath();
  // Of the four entries in "/a:relative::/b/", the relative and the empty one are dropped; two
  // remain, and the default folder makes three.
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], "/a");
  EXPECT_EQ(folders[1], "/b/");
  EXPECT_EQ(folders[2], defaultPluginFolder());
  EXPECT_EQ(defaultPluginFolder(), std::string(OSTREL_BINARY_DIR) + "/lib/ostrel/plugins");
  ::setenv("OSTREL_PLUGIN_PATH_ONLY", "1", 1);
  // The changed result shows that the environment is read on each call, not remembered from the
  // first.
  EXPECT_EQ(pluginSearchPath(), (std::vector<std::string>{"/a", "/b/"}));
  ::unsetenv("OSTREL_PLUGIN_PATH_ONLY");
  if (savedPath != nullptr) {
    ::setenv("OSTREL_PLUGIN_PATH", saved.c_str(), 1);
  } else {
    ::unsetenv("OSTREL_PLUGIN_PATH");
  }
}

}  // namespace
}  // namespace ostrel::activation

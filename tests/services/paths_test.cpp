// Path helpers and existence tests on POSIX paths.

#include "services/paths.h"

#include "platform/ui/prompter.h"
#include "services/messages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/support/temp_dir.h"

namespace ostrel {
namespace {

using TempFolder = ::ostrel::test_support::TempDir;

struct TextCase {
  const char* input;
  const char* expected;
};

// AddBackslash trims spaces and appends "/" unless empty or already there.
TEST(PathsTest, AddBackslash) {
  // Trimming comes before the test for empty: three spaces give an empty text, not "/", which
  // would name the root. Only outer spaces go, so " /a b " keeps its inner one and becomes "/a
  // b/".
  const TextCase cases[] = {
      {"  /home/Data  ", "/home/Data/"},
      {"/home/Data/", "/home/Data/"},
      {"", ""},
      {"   ", ""},
      {"/", "/"},
      {"name", "name/"},
      {" /a b ", "/a b/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(AddBackslash(c.input), c.expected);
  }
}

// GetFileDir, GetParentDir (the root keeps its separator), GetFileName and GetFileTitle.
TEST(PathsTest, SplittingPaths) {
  struct Case {
    const char* path;
    const char* dir;
    const char* parent;
    const char* name;
    const char* title;
  };
  // The directory runs through the last separator, and the parent is that same text without it. So
  // "/data/sub/" has the parent "/data/sub", not "/data", and an empty name. The title stops at
  // the first dot: "doc.final.xml" gives "doc", and ".hidden" gives nothing.
  const Case cases[] = {
      {"/A/B.xml", "/A/", "/A", "B.xml", "B"},
      {"/B.xml", "/", "/", "B.xml", "B"},
      {"B.xml", "", "", "B.xml", "B"},
      {"/data/doc.final.xml", "/data/", "/data", "doc.final.xml", "doc"},
      {"/data/sub/", "/data/sub/", "/data/sub", "", ""},
      {"/data/.hidden", "/data/", "/data", ".hidden", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileDir(c.path), c.dir);
    EXPECT_EQ(GetParentDir(c.path), c.parent);
    EXPECT_EQ(GetFileName(c.path), c.name);
    EXPECT_EQ(GetFileTitle(c.path), c.title);
  }
}

// DirExists gives the caller's text its separator, for an existing and a missing folder alike.
TEST(PathsTest, DirExistsAppendsSeparator) {
  TempFolder tmp;
  // With an empty base, the missing path built below would become "/missing", directly under the
  // root.
  ASSERT_FALSE(tmp.path().empty());
  std::string existing = tmp.folder("sub");
  std::string missing = tmp.path() + "/missing";
  // A regular file has to be refused: being present on disk is not enough to count as a folder.
  std::string file = tmp.write("plain.txt");
  struct Case {
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {existing, true},       {" " + existing + " ", true},
      {existing + "/", true}, {missing, false},
      {file, false},          {"/", true},
  };
  // The working directory is compared before and after, since a check that changed it would break
  // relative paths elsewhere in the process.
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // DirExists rewrites its argument in place, so it gets a copy and c.path stays available for
    // the comparison.
    std::string path = c.path;
    // The old text shows that success clears the error; for a failure the test only requires that
    // some text is there.
    std::string error = "stale";
    EXPECT_EQ(DirExists(path, &error), c.exists);
    EXPECT_EQ(path, AddBackslash(c.path));
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(error.empty(), c.exists);
  }
  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  // An empty path stays empty and does not exist. If it gained a separator it would turn into "/",
  // which does exist. The error argument can be left out.
  std::string empty;
  EXPECT_FALSE(DirExists(empty));
  EXPECT_EQ(empty, "");
}

// IsFileExist finds files, dot files and wildcard matches, never folders, and stays silent
// on a missing path.
TEST(PathsTest, IsFileExist) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.write("doc.xml");
  tmp.write(".hidden");
  tmp.folder("folder.dir");
  tmp.folder("onlyfolder");
  const std::string& d = tmp.path();
  struct Case {
    std::string path;
    bool expected;
  };
  // A wildcard counts only when it matches a file: "*.dir" and "only*" each match just a folder
  // and give false, while "*.*" is satisfied by doc.xml. The "doc.xml/x" case uses a file as if it
  // were a folder. "DOC.XML" expects a file system that tells letter case apart.
  const Case cases[] = {
      {d + "/doc.xml", true},
      {d + "/*.xml", true},
      {d + "/d?c.xml", true},
      {d + "/.hidden", true},
      {d + "/.h*", true},
      {d + "/*.*", true},
      {d + "/*.dir", false},
      {d + "/only*", false},
      {d + "/onlyfolder", false},
      {d + "/DOC.XML", false},
      {d + "/missing.xml", false},
      {d + "/nodir/*.xml", false},
      {d + "/doc.xml/x", false},
      {"", false},
      {"   ", false},
  };
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsFileExist(c.path), c.expected);
  }
  EXPECT_TRUE(recorder.messages().empty());
}

// CheckFileExists warns "Файл не найден: " + path when nothing matches.
TEST(PathsTest, CheckFileExistsWarns) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::string present = tmp.write("a.xml");
  std::string missing = tmp.path() + "/b.xml";
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  // The present file goes first, while the recorder is still empty, so the single message counted
  // later can come only from the missing one.
  EXPECT_TRUE(CheckFileExists(present));
  EXPECT_TRUE(recorder.messages().empty());
  EXPECT_FALSE(CheckFileExists(missing));
  // ASSERT, because indexing an empty message list below would be undefined behaviour.
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text, "Файл не найден: " + missing);
  EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Warning);
}

// nameMatchesPattern: letter case counts unless ignored (Cyrillic folds too), dots are
// ordinary, "*.*" matches every name.
TEST(PathsTest, nameMatchesPattern) {
  struct Case {
    const char* pattern;
    const char* name;
    bool expected;
    bool expectedIgnoringCase;
  };
  const Case cases[] = {
      {"*.*", "README", true, true},   {"*.xml", "a.xml", true, true},
      {"*.xml", "a.XML", false, true}, {"*.xml", "a.xmlx", false, false},
      {"*", ".profile", true, true},   {"a?c", "abc", true, true},
      {"a?c", "ac", false, false},     {"опись*.xml", "ОПИСЬ_1.Xml", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(nameMatchesPattern(c.pattern, c.name), c.expected);
    EXPECT_EQ(nameMatchesPattern(c.pattern, c.name, LetterCase::Ignored), c.expectedIgnoringCase);
  }
}

}  // namespace
}  // namespace ostrel

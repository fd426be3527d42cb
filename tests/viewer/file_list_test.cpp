// The folder and file list without a window.
#include "viewer/file_list.h"

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace ostrel::viewer {
namespace {

using test_support::TempDir;
using ::testing::ElementsAre;

// Only regular files (and links to them) ending in ".xml" in any case, no hidden ones, sorted
// by name with letter case ignored.
TEST(listXmlFilesTest, SortedIgnoringCaseOnlyVisibleXmlFiles) {
  TempDir dir("ostrel-viewer");
  dir.write("b.xml");
  dir.write("A.XML");
  dir.write("c.Xml");
  dir.write("Документ.xml");
  dir.write("архив.xml");
  dir.write(".hidden.xml");
  dir.write("notes.txt");
  dir.write("xml");
  dir.folder("folder.xml");
  std::filesystem::create_symlink(dir.pathOf("b.xml"), dir.pathOf("link.xml"));
  std::filesystem::create_symlink(dir.pathOf("folder.xml"), dir.pathOf("dirlink.xml"));
  std::filesystem::create_symlink(dir.pathOf("missing"), dir.pathOf("dangling.xml"));
  EXPECT_THAT(listXmlFiles(dir.slashed()),
              ElementsAre("A.XML", "b.xml", "c.Xml", "link.xml", "архив.xml", "Документ.xml"));
}

// A folder that is missing or holds no XML file gives the one line of the empty folder.
TEST(listXmlFilesTest, EmptyOrMissingFolderGivesTheEmptyLine) {
  TempDir dir("ostrel-viewer");
  dir.write("readme.txt");
  EXPECT_TRUE(listXmlFiles(dir.slashed()).empty());
  EXPECT_TRUE(listXmlFiles(dir.pathOf("gone/")).empty());
  EXPECT_THAT(fileListLines({}), ElementsAre("Каталог не содержит XML-файлов"));
  EXPECT_THAT(fileListLines({"a.xml"}), ElementsAre("a.xml"));
}

// The start file is looked up as a whole line, letter case ignored; otherwise line 0.
TEST(LineToSelectTest, Table) {
  const std::vector<std::string> lines = {"a.xml", "Декларация.xml", "c.xml"};
  struct Case {
    const char* start;
    int index;
    bool found;
  } cases[] = {
      {"", 0, false},     {"c.xml", 2, true},      {"C.XML", 2, true}, {"ДЕКЛАРАЦИЯ.XML", 1, true},
      {"c.xm", 0, false}, {"other.xml", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    bool found = true;
    EXPECT_EQ(lineToSelect(lines, c.start, found), c.index);
    EXPECT_EQ(found, c.found);
  }
}

// The displayed file is the listed folder with "/" and the selected line; the marker file for
// the empty folder's line.
TEST(DisplayedFilePathTest, Table) {
  struct Case {
    const char* folder;
    const char* line;
    const char* path;
  } cases[] = {
      {"/data/docs/", "a.xml", "/data/docs/a.xml"},
      {"/data/docs", "a.xml", "/data/docs/a.xml"},
      {"/data/docs/", "Каталог не содержит XML-файлов", "/tmp/work/emptydir.xml"},
      {"/data/docs/", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(displayedFilePath(c.folder, c.line, "/tmp/work/emptydir.xml"), c.path);
  }
}

// The start folder: the start file's folder; else the given folder, the stored one, the
// documents folder, the component's own folder, in that order.
TEST(ResolveStartFolderTest, Order) {
  TempDir dir("ostrel-viewer");
  const std::string given = dir.folder("given");
  const std::string stored = dir.folder("stored");
  int lastDirReads = 0;
  auto sources = [&](std::string last, std::string documents) {
    StartFolderSources s;
    s.lastDir = [&lastDirReads, last] {
      ++lastDirReads;
      return last;
    };
    s.documentsFolder = [documents] { return documents; };
    s.ownFolder = [] { return std::string("/opt/ostrel/bin"); };
    return s;
  };
  EXPECT_EQ(resolveStartFolder(given, dir.pathOf("x/doc.xml"), sources(stored, "/docs/")),
            dir.pathOf("x"));
  EXPECT_EQ(lastDirReads, 0);
  EXPECT_EQ(resolveStartFolder(given, "", sources(stored, "/docs/")), given + "/");
  EXPECT_EQ(lastDirReads, 0);
  EXPECT_EQ(resolveStartFolder(dir.pathOf("gone"), "", sources(stored, "/docs/")), stored + "/");
  EXPECT_EQ(lastDirReads, 1);
  EXPECT_EQ(resolveStartFolder("", "", sources(dir.pathOf("gone"), "/docs/")), "/docs/");
  EXPECT_EQ(resolveStartFolder("", "", sources("", "")), "/opt/ostrel/bin/");
}

// The marker file is written anew with its one element.
TEST(EmptyDirMarkerTest, RewrittenWithItsElement) {
  TempDir dir("ostrel-viewer");
  const std::string marker = dir.write("emptydir.xml", "old content that is longer");
  ASSERT_TRUE(writeEmptyDirMarker(marker));
  EXPECT_EQ(testing::readAll(marker), "<EmptyDir/>\n");
  EXPECT_FALSE(writeEmptyDirMarker(""));
  EXPECT_FALSE(writeEmptyDirMarker(dir.pathOf("gone/emptydir.xml")));
}

}  // namespace
}  // namespace ostrel::viewer

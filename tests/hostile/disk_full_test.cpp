// Saving onto a full disk: the earlier file stays intact, nothing torn is left beside it, and the
// error is reported. Needs a tiny tmpfs, which only root can mount; skipped otherwise.
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"

#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A 64 KiB tmpfs on a fresh folder, unmounted and removed at the end.
class TinyDisk {
public:
  TinyDisk() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostrel_full_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    m_path = pattern;
    if (::mount("tmpfs", m_path.c_str(), "tmpfs", 0, "size=64k") == 0) {
      m_mounted = true;
    } else {
      m_why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
  }
  ~TinyDisk() {
    if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  bool mounted() const { return m_mounted; }
  const std::string& why() const { return m_why; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
      found.push_back(entry.path().filename());
    return found;
  }

private:
  std::string m_path;
  std::string m_why = "no temporary folder";
  bool m_mounted = false;
};

using ostrel::testing::readAll;

// A save that does not fit leaves the earlier file byte for byte, reports ENOSPC and leaves no
// temporary file behind; a save that fits afterwards still works.
TEST(DiskFull, SaveKeepsTheEarlierFile) {
  TinyDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  ostrel::ui::RecordingPrompter recorder;
  ostrel::ui::ScopedPrompter scoped(recorder);

  const std::string path = disk.file("Declaration.xml");
  const std::string earlier =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Doc><A>earlier</A></Doc>\n";
  std::ofstream(path, std::ios::binary) << earlier;

  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"UTF-8, twice the disk", "<Doc><A>" + std::string(128 * 1024, 'x') + "</A></Doc>"},
      {"windows-1251, twice the disk", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Doc><A>" +
                                           std::string(128 * 1024, 'y') + "</A></Doc>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::xml::Document document;
    ASSERT_TRUE(document.loadXML(c.text));
    EXPECT_FALSE(document.save(path));
    EXPECT_EQ(document.lastErrno(), ENOSPC);
    EXPECT_FALSE(document.lastErrorText().empty());
    EXPECT_EQ(readAll(path), earlier);
    EXPECT_EQ(disk.names(), std::vector<std::string>{"Declaration.xml"});
  }

  ostrel::xml::Document small;
  ASSERT_TRUE(small.loadXML("<Doc><A>later</A></Doc>"));
  EXPECT_TRUE(small.save(path));
  ostrel::xml::Document again;
  ASSERT_TRUE(again.load(path));
  EXPECT_EQ(again.documentElement().text(), "later");
}

}  // namespace

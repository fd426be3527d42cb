// Folders and files: creating, emptying and removing folders, the write check, the private
// work area, the documents folder and the opener.

#include "services/file_services.h"

#include "platform/ui/prompter.h"
#include "services/file_services_p.h"
#include "services/paths.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using TempFolder = ::ostrel::test_support::TempDir;

// Sets an environment variable for a scope and puts the old value back.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

using ostrel::testing::entries;
using ostrel::testing::readAll;

using testing::kNobody;
using testing::runUnprivileged;

// ForceDir creates the missing levels below an existing folder and gives the path its "/".
TEST(FileServicesTest, ForceDirCreatesMissingLevels) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  std::string path = tmp.path() + "/one/two/three";
  EXPECT_TRUE(ForceDir(path, false));
  EXPECT_EQ(path, tmp.path() + "/one/two/three/");
  EXPECT_TRUE(fs::is_directory(tmp.path() + "/one/two/three"));
  EXPECT_TRUE(recorder.messages().empty());
}

// A path that cannot exist (a level is a regular file, or nothing lies above it) fails
// without creating anything; CreateDirWithMsg then shows its message and empties the path.
TEST(FileServicesTest, ForceDirBelowAFileFails) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.write("plain.txt");
  const std::string cases[] = {tmp.path() + "/plain.txt/a/b", "relative-name"};
  for (const auto& given : cases) {
    SCOPED_TRACE(given);
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    std::string path = given;
    EXPECT_FALSE(ForceDir(path, false));
    EXPECT_TRUE(recorder.messages().empty());
    path = given;
    EXPECT_FALSE(CreateDirWithMsg(path, false));
    EXPECT_EQ(path, "");
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].text, "Ошибка при создании каталога " + given);
    EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Error);
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"plain.txt"});
  }
}

// An unexpected failure asks Retry/Cancel; Cancel ends at once, and a prompter that always
// answers Retry (the default) is asked three times for the same failure, then ForceDir gives up.
TEST(FileServicesTest, ForceDirRetryPromptIsBounded) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::string given = tmp.path() + "/" + std::string(300, 'n');
  const std::string expected = "Ошибка 52 при создании каталога " + given + "/:\r\n\r\n";
  struct Case {
    bool cancel;
    std::size_t prompts;
  };
  for (const Case c : {Case{true, 1}, Case{false, 3}}) {
    SCOPED_TRACE(c.cancel);
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    if (c.cancel) recorder.script(ui::Answer::Cancel);
    std::string path = given;
    EXPECT_FALSE(ForceDir(path, false));
    ASSERT_EQ(recorder.messages().size(), c.prompts);
    for (const auto& m : recorder.messages()) {
      EXPECT_EQ(m.text.substr(0, expected.size()), expected);
      EXPECT_EQ(m.buttons, ui::Buttons::RetryCancel);
      EXPECT_EQ(m.defaultAnswer, ui::Answer::Retry);
    }
  }
}

// ForceDir with the empty flag empties an existing folder, dot files included.
TEST(FileServicesTest, ForceDirEmptiesWhenAsked) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.folder("work/sub");
  tmp.write("work/a.xml");
  tmp.write("work/.dot");
  tmp.write("work/sub/b.xml");
  std::string path = tmp.path() + "/work";
  EXPECT_TRUE(ForceDir(path, true));
  EXPECT_TRUE(entries(path).empty());
}

// Emptying and removing a folder with links inside removes the links, never what they point to.
TEST(FileServicesTest, ClearAndRemoveDirKeepLinkTargets) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.folder("outside/deep");
  tmp.write("outside/keep.txt");
  tmp.write("outside/deep/keep2.txt");
  tmp.write("outside.txt");
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    std::string work = tmp.folder("work/nested");
    tmp.write("work/own.txt");
    tmp.write("work/nested/own2.txt");
    fs::create_directory_symlink(tmp.path() + "/outside", tmp.path() + "/work/linkdir");
    fs::create_directory_symlink(tmp.path() + "/outside", tmp.path() + "/work/nested/linkdir");
    fs::create_symlink(tmp.path() + "/outside.txt", tmp.path() + "/work/linkfile");
    std::string path = tmp.path() + "/work";
    if (remove) {
      EXPECT_TRUE(RemoveDir(path));
      EXPECT_FALSE(fs::exists(tmp.path() + "/work"));
    } else {
      EXPECT_TRUE(ClearDir(path, true));
      EXPECT_EQ(path, tmp.path() + "/work/");
      EXPECT_TRUE(entries(path).empty());
      fs::remove(path);
    }
    EXPECT_EQ(entries(tmp.path() + "/outside"), (std::vector<std::string>{"deep", "keep.txt"}));
    EXPECT_EQ(entries(tmp.path() + "/outside/deep"), std::vector<std::string>{"keep2.txt"});
    EXPECT_EQ(readAll(tmp.path() + "/outside.txt"), "x");
  }
}

// ClearDir without the flag or a path, and RemoveDir of a missing folder, touch nothing.
TEST(FileServicesTest, ClearDirAndRemoveDirNoOps) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.write("a.txt");
  std::string path = tmp.path();
  EXPECT_TRUE(ClearDir(path, false));
  std::string empty;
  EXPECT_TRUE(ClearDir(empty, true));
  EXPECT_TRUE(RemoveDir(tmp.path() + "/missing"));
  RemoveDirIfSet("");
  EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"a.txt"});
}

// RemoveDir on a link to a folder removes the link only.
TEST(FileServicesTest, RemoveDirOfALinkRemovesTheLink) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.folder("target");
  tmp.write("target/keep.txt");
  fs::create_directory_symlink(tmp.path() + "/target", tmp.path() + "/link");
  EXPECT_TRUE(RemoveDir(tmp.path() + "/link/"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path() + "/link")));
  EXPECT_EQ(entries(tmp.path() + "/target"), std::vector<std::string>{"keep.txt"});
}

// DeleteFiles deletes matching files only; ClearDirFiles deletes every file, keeps folders.
TEST(FileServicesTest, DeleteFilesAndClearDirFiles) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.write("a.xml");
  tmp.write("b.XML");
  tmp.write("c.txt");
  tmp.write("noext");
  tmp.write(".dot");
  tmp.folder("d.xml");
  DeleteFiles(tmp.path() + "/*.xml");
  EXPECT_EQ(entries(tmp.path()),
            (std::vector<std::string>{".dot", "b.XML", "c.txt", "d.xml", "noext"}));
  DeleteFiles(tmp.path() + "/c.txt");
  DeleteFiles("");
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{".dot", "b.XML", "d.xml", "noext"}));
  ClearDirFiles(tmp.path());
  EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"d.xml"});
}

// DeleteFiles ignoring letter case: "*.xml" takes the ".XML" and ".Xml" files too, a name
// without wildcards any file of that name in any case; folders and other files stay.
TEST(FileServicesTest, DeleteFilesIgnoringLetterCase) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  for (const char* name : {"a.xml", "b.XML", "c.Xml", "c.txt", "Keep.TXT"}) tmp.write(name);
  tmp.folder("d.XML");
  DeleteFiles(tmp.path() + "/*.xml", LetterCase::Ignored);
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"Keep.TXT", "c.txt", "d.XML"}));
  DeleteFiles(tmp.path() + "/C.TXT", LetterCase::Ignored);
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"Keep.TXT", "d.XML"}));
}

// CanWriteToDir leaves no probe and keeps the user's test.txt and TEST.TXT.
TEST(FileServicesTest, CanWriteToDirWritableFolder) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  tmp.write("test.txt", "mine");
  tmp.write("TEST.TXT", "MINE");
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  for (const std::string& folder : {tmp.path(), tmp.path() + "/"}) {
    EXPECT_TRUE(CanWriteToDir(folder, true));
  }
  EXPECT_TRUE(recorder.messages().empty());
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"TEST.TXT", "test.txt"}));
  EXPECT_EQ(readAll(tmp.path() + "/test.txt"), "mine");
  EXPECT_EQ(readAll(tmp.path() + "/TEST.TXT"), "MINE");
}

// A read-only folder is reported with the warning and left without a probe. The check runs as
// a user without the right to write there, which it can reach.
TEST(FileServicesTest, CanWriteToDirReadOnlyFolder) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::string folder = tmp.folder("ro");
  tmp.write("ro/test.txt", "mine");
  fs::permissions(tmp.path(), fs::perms(0755));
  fs::permissions(folder, fs::perms(0555));
  const std::string got = runUnprivileged([&folder] {
    std::string out = "uid " + std::to_string(geteuid()) +
                      (access(folder.c_str(), R_OK | X_OK) == 0 ? ", folder reachable\n"
                                                                : ", folder not reachable\n");
    for (bool show : {true, false}) {
      ui::RecordingPrompter recorder;
      ui::ScopedPrompter scope(recorder);
      out += std::string(CanWriteToDir(folder, show) ? "writable" : "not writable");
      for (const auto& message : recorder.messages())
        out += "; " + message.text +
               (message.icon == ui::Icon::Warning ? " (warning)" : " (other icon)");
      out += "\n";
    }
    return out;
  });
  const uid_t user = geteuid() == 0 ? kNobody : geteuid();
  EXPECT_EQ(got, "uid " + std::to_string(user) + ", folder reachable\n" +
                     "not writable; Нет доступа на запись в каталог " + folder + " (warning)\n" +
                     "not writable\n");
  EXPECT_EQ(entries(folder), std::vector<std::string>{"test.txt"});
  EXPECT_EQ(readAll(folder + "/test.txt"), "mine");
}

// The private area is made with mode 0700, and refused when it is a link, open to others or
// owned by someone else.
TEST(FileServicesTest, PrivateTempDir) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  ScopedEnv env("TMPDIR", tmp.path());
  const std::string expected = tmp.path() + "/ostrel-" + std::to_string(geteuid()) + "/";
  const std::string bare = expected.substr(0, expected.size() - 1);
  EXPECT_EQ(GetTempDir(), tmp.path() + "/");
  EXPECT_EQ(privateTempDir(), expected);
  struct stat st {};
  ASSERT_EQ(lstat(bare.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  chmod(bare.c_str(), 0777);
  EXPECT_EQ(privateTempDir(), "");
  chmod(bare.c_str(), 0750);
  EXPECT_EQ(privateTempDir(), "");
  rmdir(bare.c_str());

  std::string elsewhere = tmp.folder("elsewhere");
  chmod(elsewhere.c_str(), 0700);
  fs::create_directory_symlink(elsewhere, bare);
  EXPECT_EQ(privateTempDir(), "");
  EXPECT_EQ(GetWorkDirName("", "OstrelXMLViewer"), "");
  {
    // Refused, the work folder is not made and the message names it.
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    std::string path;
    EXPECT_FALSE(CreateWorkDir("tag_1", false, path, "OstrelXMLViewer"));
    EXPECT_EQ(recorder.texts(),
              std::vector<std::string>{"Ошибка при создании каталога " + expected +
                                       "Ostrel_OSTRELXMLVIEWER/tag_1/"});
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
  fs::remove(bare);

  if (geteuid() == 0) {
    ASSERT_EQ(mkdir(bare.c_str(), 0700), 0);
    ASSERT_EQ(chown(bare.c_str(), 12345, 12345), 0);
    EXPECT_EQ(privateTempDir(), "");
  }
}

// The work folder of OstrelXMLViewer, with and without a subfolder; CreateWorkDir makes it.
TEST(FileServicesTest, WorkDirName) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  ScopedEnv env("TMPDIR", tmp.path() + "/");
  const std::string root = tmp.path() + "/ostrel-" + std::to_string(geteuid()) + "/";
  EXPECT_EQ(GetWorkDirName("", "OstrelXMLViewer"), root + "Ostrel_OSTRELXMLVIEWER/");
  EXPECT_EQ(GetWorkDirName("HTMLVIEW", "OstrelXMLViewer"),
            root + "Ostrel_OSTRELXMLVIEWER/HTMLVIEW/");
  EXPECT_EQ(GetWorkDirName("", "просмотр"), root + "Ostrel_ПРОСМОТР/");
  EXPECT_EQ(GetWorkDirName("", ""), root + "Ostrel_SERVICES_TESTS/");
  std::string path;
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  EXPECT_TRUE(CreateWorkDir("tag_1", true, path, "OstrelXMLViewer"));
  EXPECT_EQ(path, root + "Ostrel_OSTRELXMLVIEWER/tag_1/");
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(recorder.messages().empty());
}

// GetLongFileName resolves links and dots silently, and gives a missing path back as given
// with the error box that names the failed call.
TEST(FileServicesTest, GetLongFileName) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::string file = tmp.write("page.html");
  tmp.folder("sub");
  fs::create_symlink(file, tmp.path() + "/alias.html");
  const std::string real = fs::canonical(file);
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scoped(recorder);
  EXPECT_EQ(GetLongFileName(tmp.path() + "/alias.html"), real);
  EXPECT_EQ(GetLongFileName(tmp.path() + "/./sub/../page.html"), real);
  EXPECT_TRUE(recorder.messages().empty());
  EXPECT_EQ(GetLongFileName(tmp.path() + "/missing.html"), tmp.path() + "/missing.html");
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text, "Ошибка 53 при вызове функции GetLongPathNameA");
  EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Error);
}

// The documents folder: from the environment, from user-dirs.dirs, or ~/Documents; created
// when asked; result 3 and the message otherwise.
TEST(FileServicesTest, GetFolderPathDocuments) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::string home = tmp.folder("home");
  tmp.folder("home/config");
  tmp.write(
      "home/config/user-dirs.dirs",
      "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Мои документы\"\n");
  ScopedEnv envHome("HOME", home);
  struct Case {
    std::optional<std::string> documentsVar;
    std::optional<std::string> configHome;
    std::string expected;
  };
  const Case cases[] = {
      {tmp.path() + "/fromenv", std::nullopt, tmp.path() + "/fromenv/"},
      {std::nullopt, home + "/config", home + "/Мои документы/"},
      {std::nullopt, home + "/noconfig", home + "/Documents/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ScopedEnv envDocs("XDG_DOCUMENTS_DIR", c.documentsVar);
    ScopedEnv envConfig("XDG_CONFIG_HOME", c.configHome);
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    std::string path = "stale";
    EXPECT_EQ(GetFolderPath(5, false, path, true), 3);
    EXPECT_EQ(path, "");
    ASSERT_EQ(recorder.texts(),
              std::vector<std::string>{"Ошибка 76 при вызове функции SHGetSpecialFolderPath."});
    EXPECT_EQ(GetFolderPath(5, true, path, true), 0);
    EXPECT_EQ(path, c.expected);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(recorder.messages().size(), 1u);
  }
}

// The opener gets the file as one argument and runs in the working folder.
TEST(FileServicesTest, OpenWithShellPassesFileAsOneArgument) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::string bin = tmp.folder("bin");
  const std::string work = tmp.folder("work dir");
  const std::string record = tmp.path() + "/record.txt";
  tmp.write("bin/xdg-open",
            "#!/bin/sh\n{ pwd; echo \"$#\"; printf '%s\\n' \"$1\"; } > '" + record + "'\n");
  fs::permissions(bin + "/xdg-open", fs::perms(0755));
  const std::string page = tmp.write("work dir/page; rm -rf x $(id).html");
  ScopedEnv envPath("PATH", bin + ":/usr/bin:/bin");

  int failure = -1;
  pid_t pid = detail::spawnOpener(page, work, false, &failure);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(failure, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(readAll(record), work + "\n1\n" + page + "\n");

  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  EXPECT_TRUE(OpenWithShell("open", page, work, false));
  EXPECT_TRUE(recorder.messages().empty());
}

// A missing file or a missing opener is reported with the number and gives False.
TEST(FileServicesTest, OpenWithShellFailures) {
  TempFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  const std::string page = tmp.write("page.html");
  const std::string emptyBin = tmp.folder("empty");
  struct Case {
    std::string file;
    std::string path;
  };
  const Case cases[] = {
      {tmp.path() + "/missing.html", "/usr/bin:/bin"},
      {page, emptyBin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.path);
    ScopedEnv envPath("PATH", c.path);
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    EXPECT_FALSE(OpenWithShell("open", c.file, tmp.path(), false));
    ASSERT_EQ(recorder.texts(), std::vector<std::string>{"Ошибка 53 при выполнении операции."});
    EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Error);
  }
}

}  // namespace
}  // namespace ostrel

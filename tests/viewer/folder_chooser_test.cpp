// The folder chooser's steps around a scripted dialog.
#include "viewer/folder_chooser.h"

#include "platform/ui/prompter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>

namespace ostrel::viewer {
namespace {

using test_support::TempDir;

class ScriptedDialog : public FolderDialog {
public:
  std::optional<std::string> chooseFolder(const std::string& preselected,
                                          const std::string& title) override {
    seenPreselected = preselected;
    seenTitle = title;
    ++calls;
    if (fail) throw std::runtime_error("нет связи с диалогом");
    return answer;
  }
  std::optional<std::string> answer;
  bool fail = false;
  std::string seenPreselected;
  std::string seenTitle;
  int calls = 0;
};

class FolderChooserTest : public ::testing::Test {
protected:
  void SetUp() override { setFolderDialog(&m_dialog); }
  void TearDown() override { setFolderDialog(nullptr); }

  TempDir m_dir{"ostrel-chooser"};
  ScriptedDialog m_dialog;
  ui::RecordingPrompter m_recorder;
  ui::ScopedPrompter m_scope{m_recorder};
};

// The chosen folder comes back in its own letter case with "/"; the initial folder is
// preselected when it exists, and the title defaults to "Выбор папки".
TEST_F(FolderChooserTest, ChosenFolderKeepsItsCaseWithSeparator) {
  const std::string mixed = m_dir.folder("Mixed Case Папка");
  m_dialog.answer = mixed;
  EXPECT_EQ(BrowseForFolder(m_dir.path(), "", false), mixed + "/");
  EXPECT_EQ(m_dialog.seenPreselected, m_dir.slashed());
  EXPECT_EQ(m_dialog.seenTitle, "Выбор папки");
  EXPECT_EQ(SelectFolder(m_dir.pathOf("gone"), "Выберите каталог", false), mixed + "/");
  EXPECT_EQ(m_dialog.seenPreselected, "");
  EXPECT_EQ(m_dialog.seenTitle, "Выберите каталог");
  EXPECT_TRUE(m_recorder.messages().empty());
}

// Cancelling, or a chosen folder that does not exist, gives "".
TEST_F(FolderChooserTest, CancelledOrMissingGivesEmpty) {
  m_dialog.answer = std::nullopt;
  EXPECT_EQ(BrowseForFolder(m_dir.path(), "", false), "");
  m_dialog.answer = m_dir.pathOf("gone");
  EXPECT_EQ(BrowseForFolder(m_dir.path(), "", false), "");
  EXPECT_TRUE(m_recorder.messages().empty());
}

// With the write check a folder that cannot be written is refused with its message; without
// it the folder is taken. The choice runs as a user without the right to write there.
TEST_F(FolderChooserTest, WriteCheckRefusesReadOnlyFolder) {
  const std::string locked = m_dir.folder("locked");
  std::filesystem::permissions(m_dir.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(locked, std::filesystem::perms(0555));
  m_dialog.answer = locked;
  const std::string got = testing::runUnprivileged([] {
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    std::string out = "checked: [" + BrowseForFolder("", "", true) + "]";
    for (const ui::Message& message : recorder.messages())
      out += "; " + message.text + (message.icon == ui::Icon::Warning ? " (warning)" : "");
    return out + "\nunchecked: [" + BrowseForFolder("", "", false) + "]";
  });
  EXPECT_EQ(got, "checked: []; Нет доступа на запись в каталог " + locked + "/ (warning)\n" +
                     "unchecked: [" + locked + "/]");
}

// A failing dialog is reported and gives "".
TEST_F(FolderChooserTest, FailingDialogIsReported) {
  m_dialog.fail = true;
  EXPECT_EQ(BrowseForFolder("", "", false), "");
  ASSERT_EQ(m_recorder.messages().size(), 1u);
  EXPECT_EQ(m_recorder.messages()[0].text,
            "Ошибка 51 в функции BrowseForFolder: нет связи с диалогом");
  EXPECT_EQ(m_recorder.messages()[0].icon, ui::Icon::Error);
}

// SelectFolderInto replaces the text only when a folder was chosen.
TEST_F(FolderChooserTest, SelectFolderIntoReplacesTextOnlyWhenChosen) {
  const std::string chosen = m_dir.folder("Chosen");
  std::string text = m_dir.path();
  m_dialog.answer = chosen;
  EXPECT_TRUE(SelectFolderInto(text, false));
  EXPECT_EQ(text, chosen + "/");
  EXPECT_EQ(m_dialog.seenTitle, "Выбор папки");
  m_dialog.answer = std::nullopt;
  EXPECT_FALSE(SelectFolderInto(text, false));
  EXPECT_EQ(text, chosen + "/");
}

// Without a dialog every choice counts as cancelled.
TEST(FolderChooserWithoutDialogTest, CountsAsCancelled) {
  setFolderDialog(nullptr);
  std::string text = "/tmp";
  EXPECT_FALSE(SelectFolderInto(text, false));
  EXPECT_EQ(text, "/tmp");
}

}  // namespace
}  // namespace ostrel::viewer

// The current error, the file-error texts, the error layout, the file-error prompt and the
// wait cursor.

#include "services/messages.h"

#include "platform/ui/wait_cursor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace ostrel {
namespace {

// The errno table gives the component's numbers; ENOENT depends on what was looked for.
TEST(MessagesTest, ErrnoTable) {
  struct Case {
    int errnoValue;
    ErrnoSubject subject;
    int32_t number;
  };
  const Case cases[] = {
      {ENOENT, ErrnoSubject::File, 53},       {ENOENT, ErrnoSubject::Path, 76},
      {ENOTDIR, ErrnoSubject::File, 76},      {EACCES, ErrnoSubject::File, 70},
      {EPERM, ErrnoSubject::Path, 70},        {EBUSY, ErrnoSubject::File, 70},
      {ENOSPC, ErrnoSubject::File, 61},       {EDQUOT, ErrnoSubject::File, 61},
      {EIO, ErrnoSubject::File, 57},          {EROFS, ErrnoSubject::File, 75},
      {ENAMETOOLONG, ErrnoSubject::File, 52}, {ENXIO, ErrnoSubject::File, 68},
      {ENODEV, ErrnoSubject::File, 68},       {0, ErrnoSubject::File, 0},
      {EPROTO, ErrnoSubject::File, 51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errnoValue);
    EXPECT_EQ(errorNumberFromErrno(c.errnoValue, c.subject), c.number);
  }
}

// GetFileErrorText gives the exact texts, and nothing for numbers without one.
TEST(MessagesTest, FileErrorTexts) {
  struct Case {
    int32_t number;
    bool has;
    const char* text;
  };
  const Case cases[] = {
      {52, false, ""},
      {53, true, "Файл не найден."},
      {57, true, "Ошибка устройства ввода/вывода: возможно, повреждена дискета."},
      {61, true, "Нет места для записи файла."},
      {68, true, "Устройство недоступно."},
      {70, true,
       "Нет доступа: файл занят другой программой или другим пользователем, либо дискета "
       "защищена от записи."},
      {71, true, "Устройство не готово."},
      {75, true,
       "Нет доступа к файлу (каталогу): испорчена дискета, либо файл (каталог) доступен только "
       "на чтение."},
      {76, true, "Путь не найден."},
      {453, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    std::string text = "stale";
    EXPECT_EQ(GetFileErrorText(c.number, text), c.has);
    EXPECT_EQ(text, c.text);
  }
}

// FormatErrorText uses the current number and the given or the current description.
TEST(MessagesTest, FormatErrorTextLayout) {
  setCurrentError(75, "Own description");
  EXPECT_EQ(FormatErrorText("при записи файла /a.xml", ""),
            "Ошибка 75 при записи файла /a.xml:\r\n\r\nOwn description\r\n");
  EXPECT_EQ(FormatErrorText("в функции X", "Другое"), "Ошибка 75 в функции X:\r\n\r\nДругое\r\n");
  clearCurrentError();
}

// ShowError shows the layout in an error box.
TEST(MessagesTest, ShowError) {
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  setCurrentError(5, "Bad call");
  ShowError("IsFileExist");
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text, "Ошибка 5 IsFileExist:\r\n\r\nBad call\r\n");
  EXPECT_EQ(recorder.messages()[0].icon, ui::Icon::Error);
  EXPECT_EQ(recorder.messages()[0].title, "OstrelXMLViewer");
  clearCurrentError();
}

// AskFileErrorAction for 53 shows the number's own text; the buttons, the default and the
// answers as the caller sees them.
TEST(MessagesTest, AskFileErrorAction) {
  struct Case {
    bool allowIgnore;
    ui::Answer scripted;
    ui::Answer expected;
    ui::Buttons buttons;
  };
  const Case cases[] = {
      {false, ui::Answer::Retry, ui::Answer::Retry, ui::Buttons::RetryCancel},
      {false, ui::Answer::Cancel, ui::Answer::Abort, ui::Buttons::RetryCancel},
      {true, ui::Answer::Ignore, ui::Answer::Ignore, ui::Buttons::AbortRetryIgnore},
      {true, ui::Answer::Abort, ui::Answer::Abort, ui::Buttons::AbortRetryIgnore},
      {false, ui::Answer::Ignore, ui::Answer::Abort, ui::Buttons::RetryCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scripted));
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    recorder.script(c.scripted);
    setCurrentErrorFromErrno(ENOENT);
    EXPECT_EQ(AskFileErrorAction("при открытии файла /x/y.xml", c.allowIgnore), c.expected);
    ASSERT_EQ(recorder.messages().size(), 1u);
    const ui::Message& m = recorder.messages()[0];
    EXPECT_EQ(m.text, "Ошибка 53 при открытии файла /x/y.xml:\r\n\r\nФайл не найден.\r\n");
    EXPECT_EQ(m.icon, ui::Icon::Error);
    EXPECT_EQ(m.buttons, c.buttons);
    EXPECT_EQ(m.defaultAnswer, ui::Answer::Retry);
  }
  clearCurrentError();
}

// A number without a text of its own shows the error's own description.
TEST(MessagesTest, AskFileErrorActionOwnDescription) {
  ui::RecordingPrompter recorder;
  ui::ScopedPrompter scope(recorder);
  setCurrentError(52, "Bad file name");
  EXPECT_EQ(AskFileErrorAction("при создании каталога /q", false), ui::Answer::Retry);
  ASSERT_EQ(recorder.messages().size(), 1u);
  EXPECT_EQ(recorder.messages()[0].text,
            "Ошибка 52 при создании каталога /q:\r\n\r\nBad file name\r\n");
  clearCurrentError();
}

// The current error belongs to the thread that set it.
TEST(MessagesTest, CurrentErrorPerThread) {
  setCurrentError(70, "here");
  int32_t seen = -1;
  std::thread([&] { seen = currentError().number; }).join();
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(currentError().number, 70);
  clearCurrentError();
}

// The wait cursor goes through the seam: each call reaches the form, one reset ends many sets.
TEST(MessagesTest, WaitCursorSeam) {
  ui::RecordingWaitCursor cursor;
  ui::setThreadWaitCursor(&cursor);
  SetWaitCursor();
  SetWaitCursor();
  EXPECT_TRUE(cursor.shown);
  ResetWaitCursor();
  EXPECT_FALSE(cursor.shown);
  EXPECT_EQ(cursor.sets, 2);
  EXPECT_EQ(cursor.resets, 1);
  ui::setThreadWaitCursor(nullptr);
  SetWaitCursor();  // no form installed: nothing happens
  ResetWaitCursor();
}

}  // namespace
}  // namespace ostrel

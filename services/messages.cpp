#include "services/messages.h"

#include "platform/fs/errno_text.h"
#include "platform/ui/wait_cursor.h"

#include <cerrno>
#include <utility>

namespace ostrel {
namespace {

thread_local CurrentError t_currentError;

}  // namespace

// The reference is to the live object: a later set on the same thread changes what it shows, so
// copy it to keep an error.
const CurrentError& currentError() { return t_currentError; }

void setCurrentError(int32_t number, std::string description) {
  t_currentError.number = number;
  t_currentError.description = std::move(description);
}

void setCurrentErrorFromErrno(int errnoValue, ErrnoSubject subject) {
  setCurrentError(errorNumberFromErrno(errnoValue, subject), errnoDescription(errnoValue));
}

void clearCurrentError() { setCurrentError(0, std::string()); }

int32_t errorNumberFromErrno(int errnoValue, ErrnoSubject subject) {
  switch (errnoValue) {
    case 0:
      return 0;
    case ENOENT:
      return subject == ErrnoSubject::Path ? 76 : 53;
    case ENOTDIR:
      return 76;
    case ENAMETOOLONG:
    case EILSEQ:
      return 52;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
      return 70;
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case ELOOP:
      return 75;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EIO:
      return 57;
    case ENXIO:
    case ENODEV:
      return 68;
#ifdef ENOMEDIUM
    // Not every system defines this value, hence the guard.
    case ENOMEDIUM:
      return 71;
#endif
    case EEXIST:
      return 58;
    case EMFILE:
    case ENFILE:
      return 67;
    case EXDEV:
      return 74;
    case ENOMEM:
      return 7;
    case EINVAL:
      return 5;
    default:
      break;
  }
  // An unlisted value such as EPIPE ends here; its stored system text still tells the cases apart.
  return 51;
}

std::string errnoDescription(int errnoValue) { return fs::errnoText(errnoValue); }

// Covers only part of the errno table's results: 52, 58 and 67, for example, give false, and the
// caller needs another description.
bool GetFileErrorText(int32_t number, std::string& text) {
  switch (number) {
    case 53:
      text = "Файл не найден.";
      return true;
    case 57:
      text = "Ошибка устройства ввода/вывода: возможно, повреждена дискета.";
      return true;
    case 61:
      text = "Нет места для записи файла.";
      return true;
    case 68:
      text = "Устройство недоступно.";
      return true;
    case 70:
      text =
          "Нет доступа: файл занят другой программой или другим пользователем, либо дискета "
          "защищена от записи.";
      return true;
    case 71:
      text = "Устройство не готово.";
      return true;
    case 75:
      text =
          "Нет доступа к файлу (каталогу): испорчена дискета, либо файл (каталог) доступен "
          "только на чтение.";
      return true;
    case 76:
      text = "Путь не найден.";
      return true;
    default:
      break;
  }
  text.clear();
  return false;
}

// With 53 stored and the context "IsFileExist", the first line is "Ошибка 53 IsFileExist:",
// followed by a blank line and the description.
std::string FormatErrorText(std::string_view context, std::string_view description) {
  const CurrentError& error = currentError();
  std::string text = "Ошибка " + std::to_string(error.number) + " ";
  text += context;
  text += ":\r\n\r\n";
  if (description.empty()) {
    text += error.description;
  } else {
    text += description;
  }
  text += "\r\n";
  return text;
}

void ShowError(std::string_view context) {
  // The empty description selects the stored text, so 53 shows the system's wording here but "Файл
  // не найден." in AskFileErrorAction.
  ui::showMessage(FormatErrorText(context, ""), ui::Icon::Error);
}

ui::Answer AskFileErrorAction(std::string_view context, bool allowIgnore) {
  std::string description;
  if (!GetFileErrorText(currentError().number, description)) {
    description = currentError().description;
  }
  ui::Message message;
  message.text = FormatErrorText(context, description);
  message.icon = ui::Icon::Error;
  message.buttons = allowIgnore ? ui::Buttons::AbortRetryIgnore : ui::Buttons::RetryCancel;
  message.defaultAnswer = ui::Answer::Retry;
  switch (ui::prompter().show(message)) {
    case ui::Answer::Retry:
      return ui::Answer::Retry;
    case ui::Answer::Ignore:
      // An Ignore that was not offered becomes Abort, so a caller passing false has only Retry and
      // Abort to handle.
      return allowIgnore ? ui::Answer::Ignore : ui::Answer::Abort;
    default:
      break;
  }
  return ui::Answer::Abort;
}

void SetWaitCursor() {
  // The cursor is looked up on each call, so set and reset both act on whichever one is installed
  // at that moment.
  if (ui::WaitCursor* cursor = ui::waitCursor()) cursor->set();
}

void ResetWaitCursor() {
  if (ui::WaitCursor* cursor = ui::waitCursor()) cursor->reset();
}

}  // namespace ostrel

#pragma once
// The current error, the file-error texts and the common error messages, the Retry/Cancel
// prompt for file operations and the wait cursor.

#include "platform/ui/prompter.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// The failure a procedure has just trapped (per thread).
struct CurrentError {
  int32_t number = 0;
  std::string description;
};
const CurrentError& currentError();
void setCurrentError(int32_t number, std::string description);

// What an operation was reaching when errno was set: a file, or a folder on the way. Only
// ENOENT differs: "file not found" (53) for a file, "path not found" (76) for a folder.
enum class ErrnoSubject { File, Path };

// Sets the current error from an errno value through the one errno table; the description is
// the system's text of the errno value.
void setCurrentErrorFromErrno(int errnoValue, ErrnoSubject subject = ErrnoSubject::File);
void clearCurrentError();

// The component's error number for an errno value; the one table every message uses:
//   ENOENT 53 (76 for a path), ENOTDIR 76, ENAMETOOLONG and EILSEQ 52, EACCES, EPERM, EBUSY and
//   ETXTBSY 70, EROFS, EISDIR, ENOTEMPTY and ELOOP 75, ENOSPC, EDQUOT and EFBIG 61, EIO 57,
//   ENXIO and ENODEV 68, ENOMEDIUM 71, EEXIST 58, EMFILE and ENFILE 67, EXDEV 74, ENOMEM 7,
//   EINVAL 5; any other value 51 (internal error). 0 gives 0.
int32_t errorNumberFromErrno(int errnoValue, ErrnoSubject subject = ErrnoSubject::File);
// The description of an errno value (strerror), used when a number has no text of its own.
std::string errnoDescription(int errnoValue);

// True when the number has a text of its own ("Файл не найден." for 53 ...); text is set to it,
// or emptied otherwise.
bool GetFileErrorText(int32_t number, std::string& text);

// "Ошибка " + number + " " + context + ":" CR LF CR LF + description + CR LF; the current
// error's description when the given one is empty.
std::string FormatErrorText(std::string_view context, std::string_view description);
// Error box with FormatErrorText(context, "").
void ShowError(std::string_view context);
// Error box with Retry (default) and Cancel, or Abort/Retry/Ignore when allowIgnore; Cancel
// reported as Abort. The description is the number's own text when it has one. The result is
// Abort, Retry or Ignore (Ignore only when allowed); any other answer counts as Abort.
ui::Answer AskFileErrorAction(std::string_view context, bool allowIgnore);

// The wait cursor through the seam; one reset ends any number of sets. Nothing happens when no
// cursor form is installed.
void SetWaitCursor();
void ResetWaitCursor();

}  // namespace ostrel

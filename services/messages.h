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
const CurrentError& GetCurrentError();
void SetCurrentError(int32_t number, std::string description);
// Sets the current error from an errno value through the one errno table.
void SetCurrentErrorFromErrno(int errnoValue);
void ClearCurrentError();

// The component's error number for an errno value (ENOENT 53, EACCES/EPERM 70, ENOSPC 61,
// EIO 57, EROFS 75, ENOTDIR 76 ...); the one table every message uses.
int32_t ErrorNumberFromErrno(int errnoValue);
// The description of an errno value (strerror), used when a number has no text of its own.
std::string ErrnoDescription(int errnoValue);

// True when the number has a text of its own ("Файл не найден." for 53 ...).
bool GetFileErrorText(int32_t number, std::string& text);

// "Ошибка " + number + " " + context + ":" CR LF CR LF + description + CR LF; the current
// error's description when the given one is empty.
std::string FormatErrorText(std::string_view context, std::string_view description);
// Error box with FormatErrorText(context, "").
void ShowError(std::string_view context);
// Error box with Retry (default) and Cancel, or Abort/Retry/Ignore when allowIgnore; Cancel
// reported as Abort.
ui::Answer AskFileErrorAction(std::string_view context, bool allowIgnore);

// The wait cursor through the seam; one reset ends any number of sets.
void SetWaitCursor();
void ResetWaitCursor();

}  // namespace ostrel

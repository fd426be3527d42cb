#pragma once
// Folders and files: the work folder, creating, emptying and removing folders, the write check,
// the documents folder, opening a file with the desktop's opener. None of them throws.
//
// Dot files are ordinary files here: the system has no hidden or system attribute, so emptying
// and removing a folder deletes them like any other file. Emptying and removing never follow a
// symbolic link: a link found inside a folder is removed itself, what it points to is left.

#include "services/paths.h"

#include <string>
#include <string_view>

namespace ostrel {

// $TMPDIR (when it is an absolute path) or /tmp, with "/"; "" when neither is a usable folder.
std::string GetTempDir();

// The root of the per-user private work area: GetTempDir() + "ostrel-<uid>/", created with
// mode 0700. Refused ("") when it is a symbolic link, not a folder, owned by someone else or
// open to the group or to others.
std::string privateTempDir();

// The work folder: private area + "Ostrel_" + upper-cased application name + "/" (+ sub + "/").
// The application name defaults to the executable's name. An engine's own folder is made
// unique by passing an instance tag as the subfolder. "" when there is no private area.
std::string GetWorkDirName(std::string_view subfolder, std::string_view applicationName);

// path = GetWorkDirName(subfolder, applicationName); CreateDirWithMsg(path, emptyIt).
bool CreateWorkDir(std::string_view subfolder, bool emptyIt, std::string& path,
                   std::string_view applicationName);
// ForceDir; on failure path becomes "" and the error box "Ошибка при создании каталога " +
// the path as given is shown.
bool CreateDirWithMsg(std::string& path, bool emptyIt);
// Creates every missing folder of an absolute path, then empties it when asked (the result of
// emptying does not count). path gains its "/". An unexpected failure of creating a folder asks
// Retry/Cancel ("при создании каталога " + path); the same failure coming back after three
// Retry answers in a row ends it with False, so a prompter that always answers Retry cannot
// keep it going.
bool ForceDir(std::string& path, bool emptyIt);
// With doIt and a path: path gains its "/", every file (links included) is deleted, failures
// ignored, then each subfolder is removed by RemoveDir; False at the first subfolder that
// stays. True without doIt or without a path.
bool ClearDir(std::string& path, bool doIt);
// True when there is no such folder or it was removed with all it held. A path that is a
// symbolic link loses the link only.
bool RemoveDir(std::string_view path);
void RemoveDirIfSet(std::string_view path);
// Deletes every file of the folder (DeleteFiles of folder + "/*.*").
void ClearDirFiles(std::string_view folder);
// Deletes every file (not folder) whose name matches the last component ("*", "?"; "*.*" is
// every file; letter case as asked); failures are ignored silently.
void DeleteFiles(std::string_view pattern, LetterCase letterCase = LetterCase::Counts);
// Whether a fresh probe file can be created in the folder; the probe has a unique name and is
// removed at once, so no file of the user's is touched. Refused with 70: "Нет доступа на запись
// в каталог " + folder; with 75: "Недостаточно прав для записи в каталог " + folder (warning box
// when showMessage). Any other outcome counts as writable.
bool CanWriteToDir(std::string_view folder, bool showMessage);
// The canonical path (links and "." / ".." resolved); the path as given when that fails, with
// the error box "Ошибка " + number + " при вызове функции GetLongPathNameA".
std::string GetLongFileName(std::string_view path);
// kind 5: the XDG documents folder ($XDG_DOCUMENTS_DIR, the XDG_DOCUMENTS_DIR line of
// user-dirs.dirs in the configuration folder, or ~/Documents), created when asked. Result 0
// and path with "/" on success; 3 and "" otherwise, with the error box "Ошибка " + number +
// " при вызове функции SHGetSpecialFolderPath." when showMessage.
int GetFolderPath(int kind, bool create, std::string& path, bool showMessage);
// Starts the desktop's opener (xdg-open) on the file, in the working folder when one is given;
// the file is passed as one argument, never through a shell. The opener's own output is
// dropped unless showShellErrors. True when it started; otherwise the error box "Ошибка " +
// number + " при выполнении операции." Every verb means "open".
bool OpenWithShell(std::string_view verb, std::string_view file, std::string_view workDir,
                   bool showShellErrors);

}  // namespace ostrel

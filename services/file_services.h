#pragma once
// Folders and files: the work folder, creating, emptying and removing folders, the write check,
// the documents folder, opening a file with the desktop's opener. None of them throws.

#include <string>
#include <string_view>

namespace ostrel {

// $TMPDIR or /tmp, with "/"; "" when neither is usable.
std::string GetTempDir();

// The root of the per-user private work area under the temporary folder, created with mode
// 0700 and refused (returns "") when it is a symbolic link or owned by someone else.
std::string GetPrivateTempDir();

// The work folder: private area + "Ostrel_" + upper-cased application name + "/" (+ sub + "/").
// The application name defaults to the executable's name. An engine's own folder is made
// unique by passing an instance tag (see CreateWorkDir).
std::string GetWorkDirName(std::string_view subfolder, std::string_view applicationName);

bool CreateWorkDir(std::string_view subfolder, bool emptyIt, std::string& path,
                   std::string_view applicationName);
bool CreateDirWithMsg(std::string& path, bool emptyIt);
bool ForceDir(std::string& path, bool emptyIt);
bool ClearDir(std::string& path, bool doIt);
bool RemoveDir(std::string_view path);
void RemoveDirIfSet(std::string_view path);
void ClearDirFiles(std::string_view folder);
void DeleteFiles(std::string_view pattern);
bool CanWriteToDir(std::string_view folder, bool showMessage);
std::string GetLongFileName(std::string_view path);
// kind 5: the XDG documents folder. Result 0 on success, 3 on failure.
int GetFolderPath(int kind, bool create, std::string& path, bool showMessage);
bool OpenWithShell(std::string_view verb, std::string_view file, std::string_view workDir,
                   bool showShellErrors);

}  // namespace ostrel

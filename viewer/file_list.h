#pragma once
// The folder and file list of the viewer window without a window: which files a folder lists,
// which line is selected first, the path of the displayed file, the start folder, and the
// empty-folder marker file. None of them throws.

#include <functional>
#include <string>
#include <vector>

namespace ostrel::viewer {

// The single line of the file list of a folder without XML files.
inline constexpr const char* kEmptyDirLine = "Каталог не содержит XML-файлов";
// The content of the empty-folder marker file.
inline constexpr const char* kEmptyDirMarkerContent = "<EmptyDir/>";

// The names of the XML files of a folder: regular files, and links to regular files, whose
// name ends in ".xml" in any letter case; names beginning with "." are hidden and not listed.
// Sorted by name, letter case ignored (Unicode case folding; names that fold alike keep their
// byte order). Empty when the folder cannot be listed.
std::vector<std::string> listXmlFiles(const std::string& folder);

// The lines of the file list for the listed names: the names, or the single line
// kEmptyDirLine when there are none.
std::vector<std::string> fileListLines(std::vector<std::string> names);

// The line to select in the file list: 0, or, when startFileName is not empty, the first line
// equal to it with letter case ignored; startFileFound tells whether it was found.
int lineToSelect(const std::vector<std::string>& lines, const std::string& startFileName,
                 bool& startFileFound);

// The full path of the displayed file: the folder (with "/" added when missing) followed by
// the selected line; the marker file for the line kEmptyDirLine; "" for no line.
std::string displayedFilePath(const std::string& listedFolder, const std::string& selectedLine,
                              const std::string& markerFile);

// Where the start folder comes from when the window opens without a start file.
struct StartFolderSources {
  std::function<std::string()> lastDir;          // the stored last folder
  std::function<std::string()> documentsFolder;  // the documents folder, "" when there is none
  std::function<std::string()> ownFolder;        // the component's own folder
};

// The sources of the running program: "LastDir" under the window's settings key (full path),
// the user's documents folder (made when missing, with its messages) and executableFolder.
StartFolderSources programStartFolderSources(const std::string& settingsKey);

// The start folder. With a start file: its folder (GetParentDir). Otherwise the given folder
// when it exists, else the stored last folder when that exists, else the documents folder,
// else the component's own folder; an existing folder ends with "/".
std::string resolveStartFolder(const std::string& sInitialDir, const std::string& sInitialFile,
                               const StartFolderSources& sources);

// The folder of the running executable, with "/"; "" when it cannot be told.
std::string executableFolder();

// The path of the empty-folder marker (nothing is made); "" when there is no work folder.
std::string emptyDirMarkerPath();

// The empty-folder marker: "emptydir.xml" in the root of the component's work folder (made
// when missing, not emptied). "" after the message "Ошибка при создании каталога " + path.
std::string EmptyDirMarkerFile();

// Deletes the marker file and writes it anew with kEmptyDirMarkerContent. False when it
// could not be written.
bool writeEmptyDirMarker(const std::string& markerFile);

}  // namespace ostrel::viewer

#pragma once
// The check driver: prepares the work folder, unpacks containers into member files (or copies
// a plain document), has the engine read schemas and documents, and summarises the result.
// Used by the component's public object, the command-line checker and the viewer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ostrel {

class clsXMLViewer;
namespace xml {
class Document;
}

using StatusSink = std::function<void(const std::string&)>;
using FileList = std::vector<std::string>;

// The engine's own work folder (created and emptied of files); false after the message
// "Ошибка при создании каталога " + path.
bool PrepareWorkDir(const clsXMLViewer& engine, std::string& sWorkDir);
int16_t UnpackContainerDoc(xml::Document& document, const std::string& sWorkDir, FileList& files,
                           clsXMLViewer* engine);
int16_t CopySingleDoc(const std::string& sSourceFile, xml::Document& document,
                      const std::string& sWorkDir, FileList& files, clsXMLViewer* engine);
bool ReadXMLFileList(clsXMLViewer& engine, const FileList& files);
// Colour 0x00BBGGRR: blue 0xFF0000 when no error, red 0x0000FF otherwise.
bool GetCheckResultSummary(const clsXMLViewer& engine, std::string& sSummary, uint32_t& lColor);
bool PackContainerDoc(xml::Document& container, const std::string& sWorkDir);

// The host operations, shared by the public object and the command-line checker.
bool ReadXMLFiles(clsXMLViewer& engine, const FileList& files);
// The whole check of one file; status texts go to notifyStatus (may be empty).
bool CheckXMLFile(clsXMLViewer& engine, const std::string& sXMLFile, bool& bCheckResult,
                  const StatusSink& notifyStatus);
bool CheckResultSummary(const clsXMLViewer& engine, std::string& sSummary, uint32_t& lColor);

}  // namespace ostrel

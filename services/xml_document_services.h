#pragma once
// Loading documents and writing XML texts to files, through the optional saver plugin first
// and the DOM otherwise. None of them throws.

#include "platform/xml/dom.h"

#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

// A loaded document, or nullptr; with showMessage the error "Ошибка при загрузке файла " + path.
std::unique_ptr<xml::Document> LoadXMLFile(const std::string& path, bool showMessage);
bool SaveXMLStringAsFile(std::string_view xmlText, const std::string& path, std::string_view encoding);
// folder + name + ".XML"; "" and no file for an empty text.
std::string SaveXMLFragment(std::string_view xmlText, const std::string& folder,
                            const std::string& name, bool wrap);
void AddXMLDeclaration(xml::Document& document, std::string_view encoding);

// Whether the saver plugin failed to be created once in this process.
bool XMLUtilsSrvFailed();
// For tests: forget an earlier failed creation.
void ResetXMLUtilsSrvFailed();

}  // namespace ostrel

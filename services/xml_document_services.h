#pragma once
// Loading documents and writing XML texts to files, through the optional saver plugin first
// and the DOM otherwise. None of them throws; failures are shown through the prompter.

#include "platform/xml/dom.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

namespace activation {
class PluginObject;
}

inline constexpr const char* kXMLUtilsSrvProgId = "OstrelXMLUtils.XMLUtilsSrv";

// A loaded document, or nullptr; with showMessage the error "Ошибка при загрузке файла " + path.
std::unique_ptr<xml::Document> LoadXMLFile(const std::string& path, bool showMessage);
// True when the file was written: by the saver when it can be created and succeeds, else
// through the DOM with a declaration naming the encoding.
bool SaveXMLStringAsFile(std::string_view xmlText, const std::string& path,
                         std::string_view encoding);
// folder + name + ".XML"; "" and no file for an empty text.
std::string SaveXMLFragment(std::string_view xmlText, const std::string& folder,
                            const std::string& name, bool wrap);
// Inserts the processing instruction "xml" (" version='1.0' encoding='" + encoding + "'")
// before the document's first child.
void AddXMLDeclaration(xml::Document& document, std::string_view encoding);

// The saver object, created for one save and released after it.
class XMLUtilsSrv {
public:
  explicit XMLUtilsSrv(std::unique_ptr<activation::PluginObject> plugin);
  ~XMLUtilsSrv();
  XMLUtilsSrv(const XMLUtilsSrv&) = delete;
  XMLUtilsSrv& operator=(const XMLUtilsSrv&) = delete;
  // True when the file now holds the document; an error the saver raises is left pending
  // (CheckCallError reports it).
  bool SaveXMLString(std::string_view xmlText, const std::string& path);

private:
  std::unique_ptr<activation::PluginObject> m_plugin;
};

// Creates the saver unless a creation failed before in this process; the first failure is
// shown ("создания объекта OstrelXMLUtils.XMLUtilsSrv"). True when saver holds an object.
bool GetXMLUtilsSrv(std::unique_ptr<XMLUtilsSrv>& saver);

// The call error pending in the calling thread, set by a failed creation or saver call.
void setCallError(int32_t number, std::string description);
void clearCallError();
// Shows and clears a pending call error with the context; true when none was pending.
bool CheckCallError(std::string_view context);
// "Ошибка " + number + " при вызове функции " + context + ": " + description, error icon.
void ShowCallError(int32_t number, std::string_view description, std::string_view context);

// Whether the saver failed to be created once in this process; it never turns back.
extern std::atomic<bool> bXMLUtilsSrvFailed;
bool xmlUtilsSrvFailed();
// For tests: forget an earlier failed creation.
void resetXmlUtilsSrvFailed();

}  // namespace ostrel

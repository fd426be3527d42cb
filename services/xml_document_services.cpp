/*
 * Loads XML files and writes XML text to disk, trying a saver plugin first and falling back to the
 * DOM. SaveXMLStringAsFile drives the save: GetXMLUtilsSrv creates the plugin object, its
 * SaveXMLString writes, and the DOM path runs when either gives no success. Failures travel
 * through an error slot private to the calling thread: a step fills it, and CheckCallError then
 * shows and empties it. A process-wide flag remembers a failed creation, so later saves go
 * straight to the DOM until it is reset.
 */
#include "services/xml_document_services.h"

#include "platform/activation/activation.h"
#include "platform/ui/prompter.h"
#include "services/messages.h"

#include <utility>

namespace ostrel {

std::atomic<bool> bXMLUtilsSrvFailed{false};

namespace {

// A zero number means that no error is pending, whatever the description holds.
struct CallError {
  int32_t number = 0;
  std::string description;
};

thread_local CallError t_callError;

}  // namespace

void setCallError(int32_t number, std::string description) {
  t_callError.number = number;
  t_callError.description = std::move(description);
}

void clearCallError() { setCallError(0, std::string()); }

void ShowCallError(int32_t number, std::string_view description, std::string_view context) {
  ui::showMessage("Ошибка " + std::to_string(number) + " при вызове функции " +
                      std::string(context) + ": " + std::string(description),
                  ui::Icon::Error);
}

bool CheckCallError(std::string_view context) {
  if (t_callError.number == 0) {
    return true;
  }
  // The slot is emptied before the message is shown, so it is already free for new errors while
  // the prompter runs.
  CallError pending = std::move(t_callError);
  clearCallError();
  ShowCallError(pending.number, pending.description, context);
  return false;
}

bool xmlUtilsSrvFailed() { return bXMLUtilsSrvFailed.load(); }

void resetXmlUtilsSrvFailed() { bXMLUtilsSrvFailed.store(false); }

XMLUtilsSrv::XMLUtilsSrv(std::unique_ptr<activation::PluginObject> plugin)
    : m_plugin(std::move(plugin)) {}

XMLUtilsSrv::~XMLUtilsSrv() = default;

bool XMLUtilsSrv::SaveXMLString(std::string_view xmlText, const std::string& path) {
  if (!m_plugin || m_plugin->api().save_xml_string == nullptr) {
    setCallError(438, std::string(kXMLUtilsSrvProgId) + " не поддерживает SaveXMLString");
    return false;
  }
  OstrelCallError error{};
  int result =
      m_plugin->api().save_xml_string(xmlText.data(), xmlText.size(), path.c_str(), &error);
  // The plugin fills this buffer; forcing the last byte to zero keeps the read below inside the
  // array.
  error.description[sizeof error.description - 1] = '\0';
  if (error.number != 0 || error.system_errno != 0) {
    int32_t number = error.number != 0
                         ? error.number
                         : errorNumberFromErrno(error.system_errno, ErrnoSubject::Path);
    setCallError(number, error.description);
    return false;
  }
  // A zero result with no error leaves nothing pending, so the caller moves on to the DOM without
  // a message.
  return result != 0;
}

bool GetXMLUtilsSrv(std::unique_ptr<XMLUtilsSrv>& saver) {
  saver.reset();
  if (!bXMLUtilsSrvFailed.load()) {
    clearCallError();
    activation::ActivationError error;
    std::unique_ptr<activation::PluginObject> plugin =
        activation::createObject(kXMLUtilsSrvProgId, error);
    if (plugin) {
      saver = std::make_unique<XMLUtilsSrv>(std::move(plugin));
    } else {
      // CheckCallError takes zero for no error, so a failure that carries no number gets
      // kCannotCreateObject.
      setCallError(error.number != 0 ? error.number : activation::kCannotCreateObject,
                   error.description);
      // Threads may race to the first failure: only the one that marks it shows the message.
      if (bXMLUtilsSrvFailed.exchange(true)) {
        clearCallError();
      }
    }
    CheckCallError(std::string("создания объекта ") + kXMLUtilsSrvProgId);
  }
  return saver != nullptr;
}

std::unique_ptr<xml::Document> LoadXMLFile(const std::string& path, bool showMessage) {
  auto document = std::make_unique<xml::Document>();
  if (document->load(path)) {
    return document;
  }
  if (showMessage) {
    ui::showMessage("Ошибка при загрузке файла " + path, ui::Icon::Error);
  }
  return nullptr;
}

void AddXMLDeclaration(xml::Document& document, std::string_view encoding) {
  xml::Node declaration = document.createProcessingInstruction(
      "xml", " version='1.0' encoding='" + std::string(encoding) + "'");
  if (declaration) {
    document.asNode().insertBefore(declaration, document.firstChild());
  }
}

bool SaveXMLStringAsFile(std::string_view xmlText, const std::string& path,
                         std::string_view encoding) {
  std::unique_ptr<XMLUtilsSrv> saver;
  if (GetXMLUtilsSrv(saver)) {
    bool written = saver->SaveXMLString(xmlText, path);
    // The plugin object is released before any message is shown; the error survives because the
    // slot holds its own copy of the text.
    saver.reset();
    CheckCallError(std::string(kXMLUtilsSrvProgId) + ".SaveXMLString");
    if (written) {
      return true;
    }
  }
  xml::Document document;
  if (!document.loadXML(xmlText)) {
    ShowCallError(document.parseError().errorCode, document.parseError().reason,
                  "DOMDocument.loadXML");
    return false;
  }
  AddXMLDeclaration(document, encoding);
  // When creation was skipped because of an earlier failure, nothing above has emptied the slot,
  // and a stale error would make the final check report a failed save.
  clearCallError();
  if (!document.save(path)) {
    // A save that finds no file to open lacks its folder: "path not found".
    int32_t number = errorNumberFromErrno(document.lastErrno(), ErrnoSubject::Path);
    std::string description;
    if (!GetFileErrorText(number, description)) {
      description = document.lastErrorText();
    }
    setCallError(number, description);
  }
  return CheckCallError("DOMDocument.save");
}

std::string SaveXMLFragment(std::string_view xmlText, const std::string& folder,
                            const std::string& name, bool wrap) {
  if (xmlText.empty()) {
    return {};
  }
  std::string text(xmlText);
  if (wrap) {
    text = "<Package>\r\n" + text + "\r\n</Package>";
  }
  // No separator is added: folder "out/" and name "a" give "out/a.XML", so the folder must end
  // with its own slash.
  std::string path = folder + name + "." + "XML";
  SaveXMLStringAsFile(text, path, "UTF-8");
  return path;
}

}  // namespace ostrel

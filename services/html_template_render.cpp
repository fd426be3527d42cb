/*
 * Adapts a plug-in's function table to std::string arguments and a stored failure text.
 * createHtmlTemplateRender passes the plug-in on only when its table has render_file; renderFile
 * then calls that entry and keeps the failure reason until the next call.
 */
#include "services/html_template_render.h"

#include "platform/activation/activation.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace ostrel {

HtmlTemplateRender::HtmlTemplateRender(std::unique_ptr<activation::PluginObject> plugin)
    : m_plugin(std::move(plugin)) {}

// Defaulted here because the header only forward-declares PluginObject, and unique_ptr needs the
// complete type to delete it.
HtmlTemplateRender::~HtmlTemplateRender() = default;

bool HtmlTemplateRender::renderFile(const std::string& templatePath,
                                    const std::string& documentPath, const std::string& pagePath) {
  m_lastFailure.clear();
  // The public constructor accepts a null or incomplete plug-in, so the test made at creation is
  // repeated.
  if (!m_plugin || m_plugin->api().render_file == nullptr) {
    m_lastFailure = std::string(kHtmlTemplateRenderProgId) + " не поддерживает renderFile";
    return false;
  }
  OstrelCallError error{};
  int result = m_plugin->api().render_file(templatePath.c_str(), documentPath.c_str(),
                                           pagePath.c_str(), &error);
  // Bounds the read below even if the module filled the array to its last byte.
  error.description[sizeof error.description - 1] = '\0';
  if (result == 0) {
    m_lastFailure = error.description;
    // The module's own text wins; with neither text nor errno, lastFailure() stays empty although
    // the result is false.
    if (m_lastFailure.empty() && error.system_errno != 0) {
      m_lastFailure = std::strerror(error.system_errno);
    }
  }
  return result != 0;
}

bool createHtmlTemplateRender(std::unique_ptr<HtmlTemplateRender>& renderer,
                              activation::ActivationError* failure) {
  renderer.reset();
  activation::ActivationError error;
  std::unique_ptr<activation::PluginObject> plugin =
      activation::createObject(kHtmlTemplateRenderProgId, error);
  if (plugin && plugin->api().render_file == nullptr) {
    // Dropping the plug-in sends this case through the common failure branch below.
    plugin.reset();
    error.number = activation::kCannotCreateObject;
    error.description = "Не удается создать объект " + std::string(kHtmlTemplateRenderProgId) +
                        ": модуль не предоставляет renderFile";
  }
  if (!plugin) {
    if (failure != nullptr) {
      failure->number = error.number != 0 ? error.number : activation::kCannotCreateObject;
      failure->description = std::move(error.description);
    }
    return false;
  }
  renderer = std::make_unique<HtmlTemplateRender>(std::move(plugin));
  return true;
}

}  // namespace ostrel

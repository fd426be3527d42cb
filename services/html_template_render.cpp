#include "services/html_template_render.h"

#include "platform/activation/activation.h"

#include <cerrno>
#include <cstddef>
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
  static const std::atomic<bool> kNeverStopped{false};
  return renderFile(templatePath, documentPath, pagePath, kNeverStopped, m_lastFailure);
}

namespace {

int stopRequested(void* stop) {
  return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

bool HtmlTemplateRender::renderFile(const std::string& templatePath,
                                    const std::string& documentPath, const std::string& pagePath,
                                    const std::atomic<bool>& stop, std::string& failure) const {
  failure.clear();
  if (!m_plugin || m_plugin->api().render_file == nullptr) {
    failure = std::string(kHtmlTemplateRenderProgId) + " не поддерживает renderFile";
    return false;
  }
  const OstrelPluginInterface& api = m_plugin->api();
  OstrelCallError error{};
  const bool stoppable =
      api.struct_size >= offsetof(OstrelPluginInterface, render_file_stoppable) + sizeof(void*) &&
      api.render_file_stoppable != nullptr;
  int result =
      stoppable
          ? api.render_file_stoppable(templatePath.c_str(), documentPath.c_str(), pagePath.c_str(),
                                      stopRequested, const_cast<std::atomic<bool>*>(&stop), &error)
          : api.render_file(templatePath.c_str(), documentPath.c_str(), pagePath.c_str(), &error);
  error.description[sizeof error.description - 1] = '\0';
  if (result == 0) {
    failure = error.description;
    if (failure.empty() && error.system_errno != 0) {
      failure = std::strerror(error.system_errno);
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

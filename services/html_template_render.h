#pragma once
// The optional HTML template renderer: renders a document file into an HTML page through a
// template. None of its operations throws or shows a message of its own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {

namespace activation {
class PluginObject;
struct ActivationError;
}  // namespace activation

inline constexpr const char* kHtmlTemplateRenderProgId = "HtmlTemplateX.Render";

// The renderer object, created once and kept while the caller needs it.
class HtmlTemplateRender {
public:
  explicit HtmlTemplateRender(std::unique_ptr<activation::PluginObject> plugin);
  ~HtmlTemplateRender();
  HtmlTemplateRender(const HtmlTemplateRender&) = delete;
  HtmlTemplateRender& operator=(const HtmlTemplateRender&) = delete;

  // Renders documentPath through templatePath into pagePath; true when the page was written.
  // A render that fails leaves no page at pagePath; lastFailure() tells why.
  bool renderFile(const std::string& templatePath, const std::string& documentPath,
                  const std::string& pagePath);
  const std::string& lastFailure() const { return m_lastFailure; }
  // The same on any thread, as many at once as callers like: given up as soon as the plugin can
  // once stop is true (a plugin without the stoppable render runs to its end). failure tells why
  // a render wrote no page.
  bool renderFile(const std::string& templatePath, const std::string& documentPath,
                  const std::string& pagePath, const std::atomic<bool>& stop,
                  std::string& failure) const;

private:
  std::unique_ptr<activation::PluginObject> m_plugin;
  std::string m_lastFailure;
};

// Creates the renderer. On failure renderer is empty and, when failure is given, it holds the
// error of the creation: number 429 and a description naming the identifier and the reason,
// for ShowCallError with the context kCreateHtmlTemplateRenderContext when the caller shows it.
bool createHtmlTemplateRender(std::unique_ptr<HtmlTemplateRender>& renderer,
                              activation::ActivationError* failure = nullptr);

inline constexpr const char* kCreateHtmlTemplateRenderContext =
    "создания объекта HtmlTemplateX.Render";

}  // namespace ostrel

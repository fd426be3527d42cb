#include "services/html_template_render.h"

#include "platform/activation/activation.h"
#include "platform/ui/prompter.h"
#include "services/xml_document_services.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace ostrel {
namespace {

const std::string kBuiltPlugins = std::string(OSTREL_BINARY_DIR) + "/lib/ostrel/plugins";

using testing::readAll;

class HtmlTemplateRenderTest : public ::testing::Test {
protected:
  // Runs even when an ASSERT ends a test early, so the path set by one test does not reach the
  // next.
  void TearDown() override { activation::setPluginSearchPath(std::nullopt); }

  test_support::TempDir m_dir{"ostrel-rendersvc"};
  ui::RecordingPrompter m_prompter;
  // Declared after m_prompter, which it refers to: members are destroyed in reverse order, so the
  // scope ends first.
  ui::ScopedPrompter m_scope{m_prompter};
};

// Without the plugin the creation fails with the error of a failed creation, shown by nobody
// unless the caller shows it.
TEST_F(HtmlTemplateRenderTest, CreationFailureIsTheCallersToShow) {
  std::string none = m_dir.folder("plugins-none");
  activation::setPluginSearchPath(std::vector<std::string>{none});
  std::unique_ptr<HtmlTemplateRender> renderer;
  activation::ActivationError failure;
  EXPECT_FALSE(createHtmlTemplateRender(renderer, &failure));
  EXPECT_EQ(renderer, nullptr);
  EXPECT_EQ(failure.number, 429);
  EXPECT_EQ(failure.description,
            "Не удается создать объект HtmlTemplateX.Render: модуль HtmlTemplateX.Render.so не "
            "найден в папках модулей (" +
                none + ")");
  EXPECT_TRUE(m_prompter.messages().empty());
  // The shown text joins the three arguments: number 429, the context, then the description after
  // a colon.
  ShowCallError(failure.number, failure.description, kCreateHtmlTemplateRenderContext);
  EXPECT_EQ(m_prompter.texts(),
            std::vector<std::string>{"Ошибка 429 при вызове функции создания объекта "
                                     "HtmlTemplateX.Render: " +
                                     failure.description});
}

// With the plugin a page is written; a failed render leaves none and tells why, silently.
TEST_F(HtmlTemplateRenderTest, RendersThroughThePlugin) {
  activation::setPluginSearchPath(std::vector<std::string>{kBuiltPlugins});
  std::unique_ptr<HtmlTemplateRender> renderer;
  ASSERT_TRUE(createHtmlTemplateRender(renderer));
  std::string document = m_dir.write("work/Doc.xml", "<Doc><N>Опись</N></Doc>");
  std::string page = m_dir.pathOf("work/Doc.html");
  std::string good = m_dir.write(
      "templates/Doc.html",
      "<html xsl:version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><body>"
      "<xsl:value-of select=\"/Doc/N\"/></body></html>");
  EXPECT_TRUE(renderer->renderFile(good, document, page));
  EXPECT_EQ(readAll(page), "<html><body>Опись</body></html>\n");
  EXPECT_EQ(renderer->lastFailure(), "");

  std::string empty = m_dir.write(
      "templates/Empty.html",
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:template match=\"/\"/></xsl:stylesheet>");
  EXPECT_FALSE(renderer->renderFile(empty, document, page));
  EXPECT_EQ(renderer->lastFailure(), "шаблон " + empty + " дал пустую страницу");
  EXPECT_NE(::access(page.c_str(), F_OK), 0);
  EXPECT_TRUE(m_prompter.messages().empty());
}

}  // namespace
}  // namespace ostrel

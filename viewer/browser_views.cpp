/*
 * Sends the two browser views to their files and renders the selected document into an HTML page
 * for the second one. PrepareHTMLView has to succeed before pages can be rendered, as it makes the
 * renderer and the work folder that RenderDocument and NavigateBrowser use. From then on a tree
 * node leads to its document, the document to a template and a page, and the page to wbHTMLView.
 * The remembered document name keeps a second click in the same document from rendering again.
 */
#include "viewer/browser_views.h"

#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "platform/ui/prompter.h"
#include "services/file_services.h"
#include "services/html_template_render.h"
#include "services/messages.h"
#include "services/paths.h"
#include "viewer/tree_model.h"

#include <QBoxLayout>
#include <QWidget>

#include <filesystem>
#include <system_error>
#include <variant>

namespace ostrel::viewer {
namespace {

constexpr const char* kTemplatesStyleSheet = "TEMPLATES.CSS";
constexpr const char* kNavigateError = "Ошибка при отображении файла";

BrowserView* makeView(QWidget* pane, const char* name, const char* accessibleName) {
  auto* view = new BrowserView(QLatin1String(name), QString::fromUtf8(accessibleName), pane);
  // Stretch 1 gives the view the pane's spare room; in a pane without a box layout it stays a
  // plain child that nothing resizes.
  if (auto* layout = qobject_cast<QBoxLayout*>(pane->layout())) layout->addWidget(view, 1);
  return view;
}

}  // namespace

BrowserViews::BrowserViews(clsXMLViewer& engine, XMLTreeModel& tree, QWidget* browserPane,
                           QWidget* htmlPane, QObject* parent)
    : QObject(parent), m_engine(engine), m_tree(tree) {
  wbViewXML = makeView(browserPane, "wbViewXML", "Просмотр файла");
  wbHTMLView = makeView(htmlPane, "wbHTMLView", "Просмотр документа");
  for (BrowserView* view : {wbViewXML, wbHTMLView}) {
    connect(view, &BrowserView::navigationComplete, this, [] { ResetWaitCursor(); });
    connect(view, &BrowserView::navigationFailed, this,
            [] { ui::showMessage(kNavigateError, ui::Icon::Error); });
  }
}

BrowserViews::~BrowserViews() = default;

void BrowserViews::NavigateBrowser(BrowserView& browser, const std::string& path) {
  browser.show();
  // Only the graphical view gets a page folder. Without one navigateTo shows every file as XML
  // text, so wbViewXML shows even an ".html" file as source.
  browser.navigateTo(path, &browser == wbHTMLView ? sHTMLViewDir : std::string());
}

void BrowserViews::PrepareHTMLView() {
  // Each early return leaves bHTMLViewAvailable unset; a renderer that was already made is kept
  // for the next call.
  if (!oHTMLRenderer && !createHtmlTemplateRender(oHTMLRenderer)) return;
  std::string templates = m_engine.sHTMLTemplatesDir;
  if (!DirExists(templates)) return;
  // Below the engine's own work folder, so that two windows never empty each other's pages.
  if (!CreateWorkDir(m_engine.workDirTag() + "/HTMLVIEW", true, sHTMLViewDir, "")) return;
  std::error_code ec;
  // The error_code overload reports a missing style sheet without throwing, and the view becomes
  // available without it. The names are simply joined, so sHTMLViewDir must end with a separator.
  std::filesystem::copy_file(AddBackslash(templates) + kTemplatesStyleSheet,
                             sHTMLViewDir + kTemplatesStyleSheet,
                             std::filesystem::copy_options::overwrite_existing, ec);
  bHTMLViewAvailable = true;
}

void BrowserViews::ShowDocumentInHTMLView(int32_t n) {
  // The document of the node: the one whose lIndex is the tag of its top-level tree node.
  std::string xmlFile;
  std::string name;
  // Climbs until the parent is 0: if node 7 lies under 3 and 3 has parent 0, top becomes 3.
  int32_t top = n;
  while (m_tree.numbering().parent(top) != 0) top = m_tree.numbering().parent(top);
  const clsTreeNode* topNode = m_tree.nodeOfNumber(top);
  if (topNode && m_engine.ctnXMLTree) {
    if (const clsTreeNode* document = m_engine.ctnXMLTree->SearchByIndex(topNode->lIndex)) {
      xmlFile = document->textParam(keys::XMLFile);
      name = document->sItem;
    }
  }
  if (xmlFile == sHTMLViewXMLFile) return;
  std::string page;
  // The document's sItem picks the template, so an item "Act" needs "Act.html" in the templates
  // folder.
  const std::string templateFile = AddBackslash(m_engine.sHTMLTemplatesDir) + name + ".html";
  if (!xmlFile.empty() && !name.empty() && IsFileExist(templateFile))
    page = RenderDocument(templateFile, xmlFile);
  // Without a rendered page the document's own file is sent, which the view shows as XML text
  // unless it is a page in the work folder.
  if (page.empty()) page = xmlFile;
  NavigateHTMLView(xmlFile, page);
}

std::string BrowserViews::RenderDocument(const std::string& templateFile,
                                         const std::string& xmlFile) {
  // The page must lie directly in sHTMLViewDir, since navigateTo compares the file's folder with
  // that one before it shows a page.
  const std::string page = sHTMLViewDir + GetFileTitle(xmlFile) + ".html";
  if (!oHTMLRenderer) return std::string();
  (void)oHTMLRenderer->renderFile(templateFile, xmlFile, page);
  return IsFileExist(page) ? page : std::string();
}

void BrowserViews::NavigateHTMLView(const std::string& xmlFile, const std::string& page) {
  sHTMLViewXMLFile = xmlFile;
  sHTMLViewPage = page;
  NavigateBrowser(*wbHTMLView, page);
}

void BrowserViews::forgetHTMLView() {
  sHTMLViewXMLFile.clear();
  sHTMLViewPage.clear();
}

void BrowserViews::hideBoth() {
  wbViewXML->hide();
  wbHTMLView->hide();
}

void BrowserViews::unloadXMLView() { wbViewXML->stopAndClose(); }

void BrowserViews::unloadHTMLView() {
  // Stopped before the folder is removed, because the browser loads the page and its style sheet
  // from there.
  wbHTMLView->stopAndClose();
  oHTMLRenderer.reset();
  RemoveDirIfSet(sHTMLViewDir);
  bHTMLViewAvailable = false;
}

}  // namespace ostrel::viewer

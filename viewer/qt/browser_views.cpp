#include "viewer/qt/browser_views.h"

#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "platform/ui/prompter.h"
#include "services/file_services.h"
#include "services/html_template_render.h"
#include "services/messages.h"
#include "services/paths.h"
#include "viewer/qt/tree_model.h"
#include "viewer/qt/xml_source_page_p.h"
#include "viewer/qt/xml_source_text.h"

#include <QBoxLayout>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <system_error>
#include <utility>
#include <variant>

namespace ostrel::viewer {
namespace {

constexpr const char* kTemplatesStyleSheet = "TEMPLATES.CSS";
constexpr const char* kNavigateError = "Ошибка при отображении файла";
constexpr const char* kNoBrowserModule = "Просмотр в браузере недоступен: ";

// Links the page to the templates' style sheet beside it, after the page's own styles, so that
// its print rules reach a page whose template does not name it; a page that names it is left
// as it is. False when the page could not be rewritten.
bool linkTemplatesStyleSheet(const std::string& page) {
  std::string text;
  {
    std::ifstream in(page, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (text.find(kTemplatesStyleSheet) != std::string::npos) return true;
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t head = lower.find("</head>");
  if (head == std::string::npos) return true;
  text.insert(head, std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") +
                        kTemplatesStyleSheet + "\">\n");
  const std::string temporary = page + ".link";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, page, ec);
  return !ec;
}

void addToPane(QWidget* pane, QWidget* control) {
  if (auto* layout = qobject_cast<QBoxLayout*>(pane->layout())) layout->addWidget(control, 1);
}

// The size of the file in bytes; 0 when it cannot be told.
std::uintmax_t sizeOf(const std::string& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  return ec ? 0 : size;
}

}  // namespace

BrowserViews::BrowserViews(clsXMLViewer& engine, XMLTreeModel& tree, QWidget* browserPane,
                           QWidget* htmlPane, QObject* parent)
    : QObject(parent),
      m_engine(engine),
      m_tree(tree),
      m_browserPane(browserPane),
      m_htmlPane(htmlPane),
      m_textViewLimit(kColouredSourceLimit) {
  // A browser control's page is drawn by a child that composes through OpenGL; the window must
  // be made for that from the start. When the first such child came only after the window was
  // shown (a control made, or its first page loaded, in a window on the screen), the window would
  // be made anew under its running activation, which ends the process on X11. A hidden OpenGL
  // widget, here from the start, has the window made right when it is first shown; it loads
  // nothing of the browser engine or of Qt Quick. A platform without OpenGL (the offscreen one)
  // composes the pages in software: there the child would only break the window's drawing.
  const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  if (shared && shared->isValid()) {
    auto* compositionChild = new QOpenGLWidget(browserPane);
    compositionChild->setObjectName(QStringLiteral("compositionChild"));
    compositionChild->hide();
  }
  m_renderingLabel = new QLabel(QString::fromUtf8(kRenderingText), htmlPane);
  m_renderingLabel->setObjectName(QStringLiteral("lblHTMLViewRendering"));
  m_renderingLabel->setAlignment(Qt::AlignCenter);
  m_renderingLabel->setAutoFillBackground(true);
  m_renderingLabel->hide();
  addToPane(htmlPane, m_renderingLabel);
}

BrowserViews::~BrowserViews() { stopRendering(); }

BrowserControl* BrowserViews::makeView(QWidget* pane, const char* name,
                                       const char* accessibleName) {
  std::string failure;
  BrowserControl* view =
      makeBrowserControl(QLatin1String(name), QString::fromUtf8(accessibleName), pane, failure);
  if (!view) {
    // The window goes on without its browser controls: the list mode is all it has.
    ResetWaitCursor();
    if (!std::exchange(m_moduleFailureShown, true))
      ui::showMessage(kNoBrowserModule + failure, ui::Icon::Error);
    return nullptr;
  }
  addToPane(pane, view);
  connect(view, &BrowserControl::navigationComplete, this, [] { ResetWaitCursor(); });
  connect(view, &BrowserControl::navigationFailed, this,
          [] { ui::showMessage(kNavigateError, ui::Icon::Error); });
  return view;
}

BrowserControl* BrowserViews::xmlBrowser() {
  if (!wbViewXML) {
    wbViewXML = makeView(m_browserPane, "wbViewXML", "Просмотр файла");
    if (wbViewXML) emit controlMade(wbViewXML);
  }
  return wbViewXML;
}

BrowserControl* BrowserViews::htmlBrowser() {
  if (!wbHTMLView) {
    wbHTMLView = makeView(m_htmlPane, "wbHTMLView", "Просмотр документа");
    if (wbHTMLView) emit controlMade(wbHTMLView);
  }
  return wbHTMLView;
}

XmlSourceText& BrowserViews::xmlTextView() {
  if (!m_xmlText) {
    m_xmlText = new XmlSourceText(QStringLiteral("txtViewXML"), QString::fromUtf8("Просмотр файла"),
                                  m_browserPane);
    addToPane(m_browserPane, m_xmlText);
    connect(m_xmlText, &XmlSourceText::navigationComplete, this, [] { ResetWaitCursor(); });
    connect(m_xmlText, &XmlSourceText::navigationFailed, this,
            [] { ui::showMessage(kNavigateError, ui::Icon::Error); });
    emit controlMade(m_xmlText);
  }
  return *m_xmlText;
}

bool BrowserViews::xmlViewDone() const {
  if (m_textShown) return m_xmlText->loadDone();
  return wbViewXML && !wbViewXML->sentFile().isEmpty() && wbViewXML->loadDone();
}

void BrowserViews::showXMLViewFile() {
  m_fileShown = true;
  if (sizeOf(m_file) <= static_cast<std::uintmax_t>(std::max<qint64>(m_textViewLimit, 0))) {
    if (BrowserControl* browser = xmlBrowser())
      NavigateBrowser(*browser, m_file);
    else
      dropXMLText();
    return;
  }
  if (wbViewXML) {
    wbViewXML->stopAndClose();
    wbViewXML->hide();
  }
  XmlSourceText& text = xmlTextView();
  m_textShown = true;
  text.show();
  text.navigateTo(m_file);
}

void BrowserViews::NavigateBrowser(BrowserControl& browser, const std::string& path) {
  if (&browser == wbViewXML) {
    m_file = path;
    m_fileShown = true;
    dropXMLText();
  }
  browser.show();
  browser.navigateTo(path, &browser == wbHTMLView ? sHTMLViewDir : std::string());
}

void BrowserViews::PrepareHTMLView() {
  if (!oHTMLRenderer && !createHtmlTemplateRender(oHTMLRenderer)) return;
  std::string templates = m_engine.sHTMLTemplatesDir;
  if (!DirExists(templates)) return;
  // Below the engine's own work folder, so that two windows never empty each other's pages.
  if (!CreateWorkDir(m_engine.workDirTag() + "/HTMLVIEW", true, sHTMLViewDir, "")) return;
  std::error_code ec;
  std::filesystem::copy_file(AddBackslash(templates) + kTemplatesStyleSheet,
                             sHTMLViewDir + kTemplatesStyleSheet,
                             std::filesystem::copy_options::overwrite_existing, ec);
  bHTMLViewAvailable = true;
}

void BrowserViews::ShowDocumentInHTMLView(int32_t n) {
  // The document of the node: the one whose lIndex is the tag of its top-level tree node.
  std::string xmlFile;
  std::string name;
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
  stopRendering();
  const std::string templateFile = AddBackslash(m_engine.sHTMLTemplatesDir) + name + ".html";
  if (!xmlFile.empty() && !name.empty() && IsFileExist(templateFile) && oHTMLRenderer) {
    RenderDocument(templateFile, xmlFile);
    return;
  }
  NavigateHTMLView(xmlFile, xmlFile);
}

void BrowserViews::RenderDocument(const std::string& templateFile, const std::string& xmlFile) {
  const std::string page = sHTMLViewDir + GetFileTitle(xmlFile) + ".html";
  // The document is taken as shown: a click into it meanwhile renders nothing more.
  sHTMLViewXMLFile = xmlFile;
  sHTMLViewPage.clear();
  m_rendering = true;
  showRenderingText(true);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto failure = std::make_shared<std::string>();
  m_stop = stop;
  m_failure = failure;
  const HtmlTemplateRender* renderer = oHTMLRenderer.get();
  // The thread is joined before this object goes, and the window's thread learns of the end
  // through its event queue, where a render given up meanwhile is passed over.
  m_worker = std::thread(
      [this, renderer, stop, failure, hook = m_renderHook, templateFile, xmlFile, page] {
        if (hook) hook(*stop);
        // A render stopped before it began is stopped by the renderer at its first look.
        const bool written = renderer->renderFile(templateFile, xmlFile, page, *stop, *failure) &&
                             IsFileExist(page) && linkTemplatesStyleSheet(page);
        if (stop->load()) return;
        QMetaObject::invokeMethod(
            this,
            [this, stop, xmlFile, page, written] {
              if (stop->load()) return;
              if (m_worker.joinable()) m_worker.join();
              renderEnded(xmlFile, page, written);
            },
            Qt::QueuedConnection);
      });
}

void BrowserViews::renderEnded(const std::string& xmlFile, const std::string& page, bool written) {
  m_rendering = false;
  m_lastFailure = m_failure ? *m_failure : std::string();
  m_stop.reset();
  m_failure.reset();
  showRenderingText(false);
  // Without a page the document itself is shown, its raw XML.
  NavigateHTMLView(xmlFile, written ? page : xmlFile);
  emit pageReady();
}

void BrowserViews::stopRendering() {
  if (m_stop) m_stop->store(true);
  if (m_worker.joinable()) {
    m_worker.join();
    m_lastFailure = m_failure ? *m_failure : std::string();
  }
  m_stop.reset();
  m_failure.reset();
  m_rendering = false;
  if (m_renderingLabel) m_renderingLabel->hide();
}

void BrowserViews::showRenderingText(bool shown) {
  if (m_renderingLabel) m_renderingLabel->setVisible(shown);
  if (shown && wbHTMLView) wbHTMLView->hide();
}

void BrowserViews::showFile(const std::string& file, bool withDocument) {
  m_file = file;
  m_fileShown = false;
  m_pendingNode = withDocument ? 1 : 0;
  m_pendingFile.clear();
  modeShown(m_shownMode);
}

void BrowserViews::showMarker(const std::string& marker) {
  m_file = marker;
  m_fileShown = false;
  m_pendingNode = 0;
  m_pendingFile = bHTMLViewAvailable ? marker : std::string();
  modeShown(m_shownMode);
}

void BrowserViews::modeShown(int mode) {
  m_shownMode = mode;
  if (mode == 1 && !m_fileShown && !m_file.empty()) showXMLViewFile();
  // The graphical view's control is made when it has a page to show: a page still being made
  // shows its label meanwhile.
  if (mode == 2 && bHTMLViewAvailable) {
    if (!m_pendingFile.empty()) {
      const std::string file = std::exchange(m_pendingFile, std::string());
      NavigateHTMLView(file, file);
    } else if (m_pendingNode != 0) {
      const int32_t n = std::exchange(m_pendingNode, 0);
      ShowDocumentInHTMLView(n);
    }
  }
}

void BrowserViews::nodeShown(int32_t n) {
  if (!bHTMLViewAvailable) return;
  m_pendingFile.clear();
  if (m_shownMode == 2) {
    m_pendingNode = 0;
    ShowDocumentInHTMLView(n);
  } else {
    m_pendingNode = n;
  }
}

void BrowserViews::NavigateHTMLView(const std::string& xmlFile, const std::string& page) {
  sHTMLViewXMLFile = xmlFile;
  sHTMLViewPage = page;
  if (BrowserControl* browser = htmlBrowser()) NavigateBrowser(*browser, page);
}

void BrowserViews::forgetHTMLView() {
  stopRendering();
  sHTMLViewXMLFile.clear();
  sHTMLViewPage.clear();
  m_file.clear();
  m_fileShown = true;
  m_pendingNode = 0;
  m_pendingFile.clear();
}

void BrowserViews::hideBoth() {
  for (QWidget* control : std::initializer_list<QWidget*>{wbViewXML, m_xmlText, wbHTMLView})
    if (control) control->hide();
  dropXMLText();
}

void BrowserViews::dropXMLText() {
  if (m_xmlText) {
    m_xmlText->stopAndClose();
    m_xmlText->clear();
    m_xmlText->hide();
  }
  m_textShown = false;
}

void BrowserViews::unloadXMLView() {
  if (wbViewXML) wbViewXML->stopAndClose();
  if (m_xmlText) m_xmlText->stopAndClose();
}

void BrowserViews::unloadHTMLView() {
  stopRendering();
  if (wbHTMLView) wbHTMLView->stopAndClose();
  oHTMLRenderer.reset();
  RemoveDirIfSet(sHTMLViewDir);
  bHTMLViewAvailable = false;
}

}  // namespace ostrel::viewer

#include "viewer/qt/browser_view.h"

#include "viewer/qt/xml_source_page_p.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageRanges>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace ostrel::viewer {
namespace {

// The XML view's scheme must be known before the browser engine starts.
void registerXmlSourceScheme() {
  QWebEngineUrlScheme scheme(kXmlSourceScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// The pages are drawn through OpenGL (or an interface the engine takes as well), chosen before
// the first view's page is made; the module is loaded before that, the window having made no Qt
// Quick window of its own.
void choosePageGraphics() {
  const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
  if (api != QSGRendererInterface::OpenGLRhi && api != QSGRendererInterface::Vulkan &&
      api != QSGRendererInterface::Software)
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
}

// Chromium's code for a navigation that a newer one replaced.
constexpr int kAbortedError = -3;

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(registerXmlSourceScheme)
Q_COREAPP_STARTUP_FUNCTION(choosePageGraphics)

// The navigation lock (BeforeNavigate2) and no new windows.
class LockedPage : public QWebEnginePage {
public:
  LockedPage(QWebEngineProfile* profile, BrowserView& view)
      : QWebEnginePage(profile, nullptr), m_view(view) {}

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (navigationAllowed(url, m_view.sentUrl())) return true;
    m_view.m_refusedNavigations << url;
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
  BrowserView& m_view;
};

// Blocks every request but the sent file and, for a page, the files of its folder.
class SentFileInterceptor : public QWebEngineUrlRequestInterceptor {
public:
  explicit SentFileInterceptor(BrowserView& view) : m_view(view) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (requestAllowed(info.requestUrl(), m_view.sentUrl(), m_view.pageFolder())) return;
    info.block(true);
    m_view.m_blockedRequests << info.requestUrl();
  }

private:
  BrowserView& m_view;
};

// Serves the XML view of the sent file, and nothing else.
class XmlSourceHandler : public QWebEngineUrlSchemeHandler {
public:
  explicit XmlSourceHandler(BrowserView& view) : m_view(view) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (job->requestUrl() != m_view.sentUrl()) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    auto* page = new XmlSourcePage(job->requestUrl().path());
    if (!page->open(QIODevice::ReadOnly)) {
      delete page;
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      // The browser does not report a navigation that fails while another one still loads.
      m_view.reportFailure();
      return;
    }
    // The browser reads the page on its own thread until the job ends.
    QObject::connect(job, &QObject::destroyed, page, &QObject::deleteLater);
    job->reply(QByteArrayLiteral("text/html"), page);
  }

private:
  BrowserView& m_view;
};

BrowserView::BrowserView(const QString& objectName, const QString& accessibleName, QWidget* parent)
    : BrowserControl(parent), m_view(new QWebEngineView(this)) {
  setObjectName(objectName);
  setAccessibleName(accessibleName);
  // The web view fills the control and takes its focus.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  setFocusProxy(m_view);
  m_view->setAccessibleName(accessibleName);
  m_view->setContextMenuPolicy(Qt::NoContextMenu);
  // An off-the-record profile of its own: nothing kept on disk, nothing shared.
  m_profile = new QWebEngineProfile(static_cast<QObject*>(nullptr));
  m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  m_profile->setSpellCheckEnabled(false);
  m_interceptor = new SentFileInterceptor(*this);
  m_sourceHandler = new XmlSourceHandler(*this);
  m_profile->installUrlSchemeHandler(QByteArray(kXmlSourceScheme), m_sourceHandler);
  // Only the page's own save is written; any other download is refused.
  connect(m_profile, &QWebEngineProfile::downloadRequested, this,
          [](QWebEngineDownloadRequest* download) {
            if (download->isSavePageDownload())
              download->accept();
            else
              download->cancel();
          });

  m_page = new LockedPage(m_profile, *this);
  m_page->setUrlRequestInterceptor(m_interceptor);
  QWebEngineSettings* settings = m_page->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // Local files only for a page, set when the view is sent to one (navigateTo).
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
  settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.url() != sentUrl()) return;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
      reportSuccess();
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
               info.errorCode() != kAbortedError) {
      reportFailure();
    }
  });
  m_view->setPage(m_page);
  connect(m_view, &QWebEngineView::printFinished, this, &BrowserControl::printFinished);
  connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
          [this](const QString&, bool success) { emit printFinished(success); });
  // Children go in the order they were given: the page before its profile, the profile before
  // the interceptor and the handler it uses.
  m_page->setParent(this);
  m_profile->setParent(this);
  m_interceptor->setParent(this);
  m_sourceHandler->setParent(this);
}

BrowserView::~BrowserView() = default;

QWebEnginePage* BrowserView::page() const { return m_page; }

void BrowserView::load(const QUrl& url, bool isPage) {
  // A page reads the files of its own folder, the interceptor holding it to them; the XML view
  // reads no file but its own.
  m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, isPage);
  m_page->setUrl(url);
}

void BrowserView::stop() { m_page->triggerAction(QWebEnginePage::Stop); }

void BrowserView::findText(const QString& text) { m_page->findText(text); }

void BrowserView::savePage(const QString& path) {
  m_page->save(path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

void BrowserView::print(QPrinter* printer) { m_view->print(printer); }

void BrowserView::printToPdf(const QString& file, const QPageLayout& layout,
                             const QPageRanges& ranges) {
  m_page->printToPdf(file, layout, ranges);
}

}  // namespace ostrel::viewer

// The module's entry point (browser_control.h), a C name.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" __attribute__((visibility("default"))) ostrel::viewer::BrowserControl*
ostrel_browser_control_make(const QString& objectName, const QString& accessibleName,
                            QWidget* parent) {
  return new ostrel::viewer::BrowserView(objectName, accessibleName, parent);
}
// NOLINTEND(readability-identifier-naming)

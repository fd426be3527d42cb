#include "viewer/qt/browser_view.h"

#include "services/file_services.h"
#include "viewer/qt/xml_source_page_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

#include <filesystem>
#include <system_error>

namespace ostrel::viewer {
namespace {

// The XML view's scheme must be known before the browser engine starts.
void registerXmlSourceScheme() {
  QWebEngineUrlScheme scheme(kXmlSourceScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// Chromium's code for a navigation that a newer one replaced.
constexpr int kAbortedError = -3;

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(registerXmlSourceScheme)

QUrl pageUrl(const QString& path) { return QUrl::fromLocalFile(path); }

QUrl xmlSourceUrl(const QString& path) {
  QUrl url;
  url.setScheme(QString::fromLatin1(kXmlSourceScheme));
  // The path as it is: "%", "#" and "?" are characters of the name here.
  url.setPath(path, QUrl::DecodedMode);
  return url;
}

bool navigationAllowed(const QUrl& target, const QUrl& sent) {
  if (target.isEmpty() || sent.isEmpty()) return false;
  return target.toString(QUrl::FullyEncoded)
             .compare(sent.toString(QUrl::FullyEncoded), Qt::CaseInsensitive) == 0;
}

bool requestAllowed(const QUrl& request, const QUrl& sent, const QString& pageFolder) {
  if (!sent.isEmpty() && request == sent) return true;
  if (pageFolder.isEmpty() || !request.isLocalFile() || request.hasQuery()) return false;
  const QString canonical = QFileInfo(request.toLocalFile()).canonicalFilePath();
  const QString folder = QDir(pageFolder).canonicalPath();
  if (canonical.isEmpty() || folder.isEmpty() || !QFileInfo(canonical).isFile()) return false;
  return QFileInfo(canonical).absolutePath() == folder;
}

// The navigation lock (BeforeNavigate2) and no new windows.
class LockedPage : public QWebEnginePage {
public:
  LockedPage(QWebEngineProfile* profile, BrowserView& view)
      : QWebEnginePage(profile, nullptr), m_view(view) {}

protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (navigationAllowed(url, m_view.m_sentUrl)) return true;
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
    if (requestAllowed(info.requestUrl(), m_view.m_sentUrl, m_view.m_pageFolder)) return;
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
    if (job->requestUrl() != m_view.m_sentUrl) {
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
    : QWebEngineView(parent) {
  setObjectName(objectName);
  setAccessibleName(accessibleName);
  setContextMenuPolicy(Qt::NoContextMenu);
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
    if (info.url() != m_sentUrl) return;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
      m_loadDone = true;
      m_loadSucceeded = true;
      emit navigationComplete();
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
               info.errorCode() != kAbortedError) {
      reportFailure();
    }
  });
  setPage(m_page);
  // Children go in the order they were given: the page before its profile, the profile before
  // the interceptor and the handler it uses.
  m_page->setParent(this);
  m_profile->setParent(this);
  m_interceptor->setParent(this);
  m_sourceHandler->setParent(this);
}

BrowserView::~BrowserView() = default;

void BrowserView::navigateTo(const std::string& file, const std::string& pageFolder) {
  std::error_code ec;
  const bool exists = std::filesystem::exists(file, ec);
  const QString path = QString::fromStdString(exists ? GetLongFileName(file) : file);
  const QString folder = QString::fromStdString(pageFolder);
  const bool isPage = !folder.isEmpty() && path.endsWith(QLatin1String(".html")) &&
                      QFileInfo(path).absolutePath() == QDir(folder).canonicalPath();
  m_sentFile = QString::fromStdString(file);
  m_pageFolder = isPage ? folder : QString();
  m_sentUrl = isPage ? pageUrl(path) : xmlSourceUrl(path);
  m_loadDone = false;
  m_loadSucceeded = false;
  // A page reads the files of its own folder, the interceptor holding it to them; the XML view
  // reads no file but its own.
  m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, isPage);
  m_page->setUrl(m_sentUrl);
}

void BrowserView::reportFailure() {
  // Once per navigation, whoever sees the failure first.
  if (m_loadDone) return;
  m_loadDone = true;
  emit navigationFailed();
}

void BrowserView::stopAndClose() {
  m_page->triggerAction(QWebEnginePage::Stop);
  m_sentFile.clear();
  m_sentUrl.clear();
  m_pageFolder.clear();
}

}  // namespace ostrel::viewer

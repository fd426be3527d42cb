#include "viewer/qt/browser_control.h"

#include "platform/activation/activation.h"
#include "services/file_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace ostrel::viewer {
namespace {

// The browser engine draws its pages through OpenGL contexts shared with the window's, so the
// application must be made for that. The engine's library asks for it when it is loaded before
// the application is made; loaded with the browser module, later, it finds this done. (The
// graphics interface of its pages is chosen by the module when it is loaded: that needs the Qt
// Quick library, which the window does not load without it.)
void prepareBrowserEngine() {
  if (QCoreApplication::instance()) return;
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// The loaded module's entry point; nullptr until it has been loaded.
BrowserControlMaker g_maker = nullptr;

BrowserControlMaker loadBrowserModule(std::string& failure) {
  if (g_maker) return g_maker;
  // The browser engine cannot be unloaded: the module stays once loaded.
  activation::LoadedModule module;
  if (activation::loadModule(kBrowserModuleFile, kBrowserModuleEntry, module, failure))
    g_maker = reinterpret_cast<BrowserControlMaker>(module.entry);
  return g_maker;
}

}  // namespace

Q_CONSTRUCTOR_FUNCTION(prepareBrowserEngine)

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

BrowserControl::BrowserControl(QWidget* parent) : QWidget(parent) {}

BrowserControl::~BrowserControl() = default;

void BrowserControl::navigateTo(const std::string& file, const std::string& pageFolder) {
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
  load(m_sentUrl, isPage);
}

void BrowserControl::stopAndClose() {
  stop();
  m_sentFile.clear();
  m_sentUrl.clear();
  m_pageFolder.clear();
}

void BrowserControl::reportSuccess() {
  m_loadDone = true;
  m_loadSucceeded = true;
  emit navigationComplete();
}

void BrowserControl::reportFailure() {
  // Once per navigation, whoever sees the failure first.
  if (m_loadDone) return;
  m_loadDone = true;
  emit navigationFailed();
}

BrowserControl* makeBrowserControl(const QString& objectName, const QString& accessibleName,
                                   QWidget* parent, std::string& failure) {
  const BrowserControlMaker maker = loadBrowserModule(failure);
  return maker ? maker(objectName, accessibleName, parent) : nullptr;
}

}  // namespace ostrel::viewer

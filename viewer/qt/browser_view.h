#pragma once
// One browser control of the viewer window (wbViewXML, wbHTMLView): a web view locked to the
// file it was sent to. An XML file shows as its text (XmlSourcePage); a rendered HTML page
// shows as a page and may use the files of its own folder, such as its style sheet. Every
// other navigation (a link, a form, a new window) is cancelled, every other request is blocked
// and downloads are refused; scripts, plugins and remote access are off.

#include <QList>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <string>

class QWebEngineProfile;

namespace ostrel::viewer {

class LockedPage;
class SentFileInterceptor;
class XmlSourceHandler;

// The scheme of the XML view's pages: "ostrel-xml:" + the file's path.
inline constexpr const char* kXmlSourceScheme = "ostrel-xml";

// The URL a control loads to show the file at path (an absolute path): the file itself for a
// page, the XML view of it otherwise.
QUrl pageUrl(const QString& path);
QUrl xmlSourceUrl(const QString& path);

// The navigation rule: only the URL the control was sent to, ignoring case.
bool navigationAllowed(const QUrl& target, const QUrl& sent);
// The request rule: the URL the control was sent to; with a page folder, also the existing
// files directly in that folder (links resolved).
bool requestAllowed(const QUrl& request, const QUrl& sent, const QString& pageFolder);

class BrowserView : public QWebEngineView {
  Q_OBJECT
  Q_PROPERTY(QString sentFile READ sentFile)
public:
  BrowserView(const QString& objectName, const QString& accessibleName, QWidget* parent);
  ~BrowserView() override;

  // Navigates to the file. A file ending in ".html" inside pageFolder (when one is given) is
  // shown as a page that may use the files of that folder; any other file as XML text. The
  // file's canonical path is what the control is locked to.
  void navigateTo(const std::string& file, const std::string& pageFolder = {});
  // Stops loading and shows nothing more.
  void stopAndClose();

  // The file the control was last sent to, as given; "" when none.
  QString sentFile() const { return m_sentFile; }
  QUrl sentUrl() const { return m_sentUrl; }
  // Whether the last navigation to the sent file has finished (successfully or not).
  bool loadDone() const { return m_loadDone; }
  bool loadSucceeded() const { return m_loadSucceeded; }
  // What was refused since the control was made: navigations and blocked requests.
  const QList<QUrl>& refusedNavigations() const { return m_refusedNavigations; }
  const QList<QUrl>& blockedRequests() const { return m_blockedRequests; }

signals:
  // The sent file has been shown (NavigateComplete2).
  void navigationComplete();
  // The sent file could not be shown (NavigateError).
  void navigationFailed();

private:
  // The sent file could not be shown: navigationFailed, once per navigation.
  void reportFailure();

  friend class LockedPage;
  friend class SentFileInterceptor;
  friend class XmlSourceHandler;

  LockedPage* m_page = nullptr;
  QWebEngineProfile* m_profile = nullptr;
  SentFileInterceptor* m_interceptor = nullptr;
  XmlSourceHandler* m_sourceHandler = nullptr;
  QString m_sentFile;
  QUrl m_sentUrl;
  QString m_pageFolder;  // the folder whose files a shown page may use; "" for XML text
  bool m_loadDone = false;
  bool m_loadSucceeded = false;
  QList<QUrl> m_refusedNavigations;
  QList<QUrl> m_blockedRequests;
};

}  // namespace ostrel::viewer

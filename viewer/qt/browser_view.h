#pragma once
// The browser module's control (browser_control.h): a web view locked to the file it was sent
// to. An XML file shows as its text (XmlSourcePage); a rendered HTML page shows as a page and
// may use the files of its own folder, such as its style sheet. Every other navigation (a link,
// a form, a new window) is cancelled, every other request is blocked and downloads are
// refused; scripts, plugins and remote access are off. Only the module and the tests that link
// it include this header.

#include "viewer/qt/browser_control.h"

#include <QList>
#include <QUrl>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace ostrel::viewer {

class LockedPage;
class SentFileInterceptor;
class XmlSourceHandler;

class BrowserView : public BrowserControl {
  Q_OBJECT
public:
  BrowserView(const QString& objectName, const QString& accessibleName, QWidget* parent);
  ~BrowserView() override;

  // The web view that fills the control, and its page.
  QWebEngineView* view() const { return m_view; }
  QWebEnginePage* page() const;
  // What was refused since the control was made: navigations and blocked requests.
  const QList<QUrl>& refusedNavigations() const { return m_refusedNavigations; }
  const QList<QUrl>& blockedRequests() const { return m_blockedRequests; }

  void findText(const QString& text) override;
  void savePage(const QString& path) override;
  void print(QPrinter* printer) override;
  void printToPdf(const QString& file, const QPageLayout& layout,
                  const QPageRanges& ranges) override;

protected:
  void load(const QUrl& url, bool isPage) override;
  void stop() override;

private:
  friend class LockedPage;
  friend class SentFileInterceptor;
  friend class XmlSourceHandler;

  QWebEngineView* m_view = nullptr;
  LockedPage* m_page = nullptr;
  QWebEngineProfile* m_profile = nullptr;
  SentFileInterceptor* m_interceptor = nullptr;
  XmlSourceHandler* m_sourceHandler = nullptr;
  QList<QUrl> m_refusedNavigations;
  QList<QUrl> m_blockedRequests;
};

}  // namespace ostrel::viewer

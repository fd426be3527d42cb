#pragma once
// One browser control of the viewer window (wbViewXML, wbHTMLView), as the window uses it: sent
// to a file, stopped, its page found in, saved and printed. The controls themselves live in the
// browser module (browser_view.h), a shared object of their own that the window loads when it
// makes its first control, so that a window used in the list mode alone never loads the browser
// engine's libraries.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <string>

class QPageLayout;
class QPageRanges;
class QPrinter;

namespace ostrel::viewer {

// The scheme of the XML view's pages: "ostrel-xml:" + the file's path.
inline constexpr const char* kXmlSourceScheme = "ostrel-xml";
// The browser module's file, in the component's plugin folder (platform/activation).
inline constexpr const char* kBrowserModuleFile = "OstrelXMLViewer.Browser.so";
// Its one C entry point: makes a control (BrowserControlMaker).
inline constexpr const char* kBrowserModuleEntry = "ostrel_browser_control_make";

// The URL a control loads to show the file at path (an absolute path): the file itself for a
// page, the XML view of it otherwise.
QUrl pageUrl(const QString& path);
QUrl xmlSourceUrl(const QString& path);

// The navigation rule: only the URL the control was sent to, ignoring case.
bool navigationAllowed(const QUrl& target, const QUrl& sent);
// The request rule: the URL the control was sent to; with a page folder, also the existing
// files directly in that folder (links resolved).
bool requestAllowed(const QUrl& request, const QUrl& sent, const QString& pageFolder);

class BrowserControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString sentFile READ sentFile)
public:
  ~BrowserControl() override;

  // Navigates to the file. A file ending in ".html" inside pageFolder (when one is given) is
  // shown as a page that may use the files of that folder; any other file as XML text. The
  // file's canonical path is what the control is locked to.
  void navigateTo(const std::string& file, const std::string& pageFolder = {});
  // Stops loading and shows nothing more.
  void stopAndClose();

  // The file the control was last sent to, as given; "" when none.
  QString sentFile() const { return m_sentFile; }
  QUrl sentUrl() const { return m_sentUrl; }
  // The folder whose files a shown page may use; "" for XML text.
  QString pageFolder() const { return m_pageFolder; }
  // Whether the last navigation to the sent file has finished (successfully or not).
  bool loadDone() const { return m_loadDone; }
  bool loadSucceeded() const { return m_loadSucceeded; }

  // Finds the next place of the text in the page; "" ends the search.
  virtual void findText(const QString& text) = 0;
  // Saves the page with the files it uses beside it.
  virtual void savePage(const QString& path) = 0;
  // Prints the page in the background (printFinished when done).
  virtual void print(QPrinter* printer) = 0;
  // Writes the page to a PDF file in the background (printFinished when done).
  virtual void printToPdf(const QString& file, const QPageLayout& layout,
                          const QPageRanges& ranges) = 0;

signals:
  // The sent file has been shown (NavigateComplete2).
  void navigationComplete();
  // The sent file could not be shown (NavigateError).
  void navigationFailed();
  // A print or a PDF file of print or printToPdf has ended.
  void printFinished(bool success);

protected:
  explicit BrowserControl(QWidget* parent);
  // Loads the URL; isPage tells a page that may read the files of pageFolder() from XML text.
  virtual void load(const QUrl& url, bool isPage) = 0;
  // Stops loading.
  virtual void stop() = 0;
  // The sent file has been shown: navigationComplete.
  void reportSuccess();
  // The sent file could not be shown: navigationFailed, once per navigation.
  void reportFailure();

private:
  QString m_sentFile;
  QUrl m_sentUrl;
  QString m_pageFolder;
  bool m_loadDone = false;
  bool m_loadSucceeded = false;
};

// The browser module's entry point.
using BrowserControlMaker = BrowserControl* (*)(const QString& objectName,
                                                const QString& accessibleName, QWidget* parent);

// A new control from the browser module, loaded on the first call; nullptr with the reason set
// when the module cannot be found or loaded.
BrowserControl* makeBrowserControl(const QString& objectName, const QString& accessibleName,
                                   QWidget* parent, std::string& failure);

}  // namespace ostrel::viewer

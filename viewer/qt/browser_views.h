#pragma once
// The viewer window's two browser controls and the graphical view: wbViewXML shows the
// displayed file as XML, wbHTMLView the document of the selected tree node rendered through the
// HTML template of its kind (or the document itself when no page could be made). The window
// calls these operations from its load, its display pipeline, its tree clicks and its unload.
// Each control is made when its mode first has something to show (the graphical view's once its
// first page is ready), so that a window used in the list mode alone never loads the browser
// module nor starts the browser engine; a file larger than a bound
// shows in the XML view as plain text in a control of its own (txtViewXML), without the browser.

#include "viewer/qt/browser_control.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QWidget;

namespace ostrel {
class HtmlTemplateRender;
class clsXMLViewer;
}  // namespace ostrel

namespace ostrel::viewer {

class XMLTreeModel;
class XmlSourceText;

class BrowserViews : public QObject {
  Q_OBJECT
public:
  // The XML view's controls go into browserPane and the graphical view's into htmlPane, each
  // filling its pane (the panes have a box layout without margins) once it is made. The engine
  // and the tree outlive this object.
  BrowserViews(clsXMLViewer& engine, XMLTreeModel& tree, QWidget* browserPane, QWidget* htmlPane,
               QObject* parent = nullptr);
  ~BrowserViews() override;

  // The browser controls; nullptr until their modes first have something to show.
  BrowserControl* viewXML() const { return wbViewXML; }
  BrowserControl* htmlView() const { return wbHTMLView; }
  // The XML view's plain-text control; nullptr until a file above textViewLimit is shown.
  XmlSourceText* xmlText() const { return m_xmlText; }
  // Files larger than this many bytes show in the XML view as plain text: 4 MiB, the size up to
  // which the XML view's page colours the markup. Tests lower it.
  qint64 textViewLimit() const { return m_textViewLimit; }
  void setTextViewLimit(qint64 bytes) { m_textViewLimit = bytes; }
  // Whether the XML view has shown the file it was last sent to (its page loaded or its text
  // read, successfully or not); false when it was sent to none.
  bool xmlViewDone() const;

  // Makes the control visible and sends it to the file.
  void NavigateBrowser(BrowserControl& browser, const std::string& path);
  // Once at load: the renderer, the templates folder, the work subfolder "HTMLVIEW" with a copy
  // of "TEMPLATES.CSS". Sets whether the graphical view is available.
  void PrepareHTMLView();
  bool available() const { return bHTMLViewAvailable; }
  // Shows the document of tree node n (its top-level node's document) in the graphical view;
  // nothing when that document's page is already shown. The page is made on a thread of its
  // own: meanwhile the view shows kRenderingText, and the window stays usable.
  void ShowDocumentInHTMLView(int32_t n);

  // Each view's page is made when its view mode is first shown for the displayed file: the
  // display hands the file and the graphical view's node here, and the window tells which
  // mode is shown (0 the list, 1 the XML view, 2 the graphical view).
  void showFile(const std::string& file, bool withDocument);
  // The same for the empty folder's marker file, which both views show as it is.
  void showMarker(const std::string& marker);
  void modeShown(int mode);
  // The file the XML view shows, or shows once its mode is shown; "" when none.
  const std::string& xmlViewFile() const { return m_file; }
  // A tree node clicked: its document is shown in the graphical view when that view is shown,
  // else when it is shown next.
  void nodeShown(int32_t n);
  // Whether a page is being made; pageReady when it has been sent to the view.
  bool rendering() const { return m_rendering; }
  // Called on the rendering thread before each render with its stop request, for tests that
  // hold a render.
  void setRenderHook(std::function<void(const std::atomic<bool>&)> hook) {
    m_renderHook = std::move(hook);
  }
  // Why the last render that ended wrote no page; "" when it wrote one.
  const std::string& lastRenderFailure() const { return m_lastFailure; }
  // Records the document file and the page, and sends wbHTMLView to the page.
  void NavigateHTMLView(const std::string& xmlFile, const std::string& page);
  // The next ShowDocumentInHTMLView renders anew; a page being made is given up.
  void forgetHTMLView();
  // Hides the controls before a display.
  void hideBoth();

  const std::string& htmlViewDir() const { return sHTMLViewDir; }
  const std::string& htmlViewXMLFile() const { return sHTMLViewXMLFile; }
  const std::string& htmlViewPage() const { return sHTMLViewPage; }

  // The two steps of the window's unload: the XML view stopped; later the graphical view
  // stopped, the renderer released and the work subfolder removed.
  void unloadXMLView();
  void unloadHTMLView();

signals:
  // The page being made has been sent to the graphical view (or given up for the raw XML).
  void pageReady();
  // A control has just been made in its pane: wbViewXML, wbHTMLView or txtViewXML.
  void controlMade(QWidget* control);

private:
  // A browser control filling its pane, its navigation reported; nullptr when the browser
  // module cannot be loaded (said once per window).
  BrowserControl* makeView(QWidget* pane, const char* name, const char* accessibleName);
  // The controls, made on first use; nullptr without the browser module.
  BrowserControl* xmlBrowser();
  BrowserControl* htmlBrowser();
  XmlSourceText& xmlTextView();
  // Sends the XML view to m_file: the browser control, or the plain-text one for a large file.
  void showXMLViewFile();
  // Empties and hides the plain-text control: the text of a large file takes memory of its size.
  void dropXMLText();
  // Starts rendering the document through the template into its page, on the thread.
  void RenderDocument(const std::string& templateFile, const std::string& xmlFile);
  // The render ended: the page, or the document itself when none was written.
  void renderEnded(const std::string& xmlFile, const std::string& page, bool written);
  // Gives up the render under way and waits for its thread.
  void stopRendering();
  // Shows the text instead of the graphical view's page, or hides it.
  void showRenderingText(bool shown);

  clsXMLViewer& m_engine;
  XMLTreeModel& m_tree;
  QPointer<QWidget> m_browserPane;
  QPointer<QWidget> m_htmlPane;
  BrowserControl* wbViewXML = nullptr;
  BrowserControl* wbHTMLView = nullptr;
  bool m_moduleFailureShown = false;
  XmlSourceText* m_xmlText = nullptr;
  qint64 m_textViewLimit;
  bool m_textShown = false;  // the XML view shows m_file in m_xmlText
  bool bHTMLViewAvailable = false;
  std::unique_ptr<HtmlTemplateRender> oHTMLRenderer;
  std::string sHTMLViewDir;
  std::string sHTMLViewXMLFile;
  std::string sHTMLViewPage;
  QPointer<QLabel> m_renderingLabel;  // a child of the pane, which may go first
  std::thread m_worker;
  std::shared_ptr<std::atomic<bool>> m_stop;
  bool m_rendering = false;
  std::function<void(const std::atomic<bool>&)> m_renderHook;
  std::shared_ptr<std::string> m_failure;  // written by the thread, read once it is joined
  std::string m_lastFailure;
  int m_shownMode = -1;
  std::string m_file;         // the displayed file, for the XML view
  bool m_fileShown = true;    // the XML view was sent to m_file
  int32_t m_pendingNode = 0;  // the node whose document the graphical view shows next; 0 none
  std::string m_pendingFile;  // the file the graphical view shows as it is next; "" none
};

// The text of the graphical view while its page is made.
inline constexpr const char* kRenderingText = "Формирование печатной формы …";

}  // namespace ostrel::viewer

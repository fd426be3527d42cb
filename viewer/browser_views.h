#pragma once
// The viewer window's two browser controls and the graphical view: wbViewXML shows the
// displayed file as XML, wbHTMLView the document of the selected tree node rendered through the
// HTML template of its kind (or the document itself when no page could be made). The window
// calls these operations from its load, its display pipeline, its tree clicks and its unload.

#include "viewer/browser_view.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace ostrel {
class HtmlTemplateRender;
class clsXMLViewer;
}  // namespace ostrel

namespace ostrel::viewer {

class XMLTreeModel;

class BrowserViews : public QObject {
  Q_OBJECT
public:
  // Makes wbViewXML in browserPane and wbHTMLView in htmlPane, each filling its pane (the
  // panes have a box layout without margins). The engine and the tree outlive this object.
  BrowserViews(clsXMLViewer& engine, XMLTreeModel& tree, QWidget* browserPane, QWidget* htmlPane,
               QObject* parent = nullptr);
  ~BrowserViews() override;

  BrowserView* viewXML() const { return wbViewXML; }
  BrowserView* htmlView() const { return wbHTMLView; }

  // Makes the control visible and sends it to the file.
  void NavigateBrowser(BrowserView& browser, const std::string& path);
  // Once at load: the renderer, the templates folder, the work subfolder "HTMLVIEW" with a copy
  // of "TEMPLATES.CSS". Sets whether the graphical view is available.
  void PrepareHTMLView();
  bool available() const { return bHTMLViewAvailable; }
  // Shows the document of tree node n (its top-level node's document) in the graphical view;
  // nothing when that document's page is already shown.
  void ShowDocumentInHTMLView(int32_t n);
  // Records the document file and the page, and sends wbHTMLView to the page.
  void NavigateHTMLView(const std::string& xmlFile, const std::string& page);
  // The next ShowDocumentInHTMLView renders anew.
  void forgetHTMLView();
  // Hides both controls before a display.
  void hideBoth();

  const std::string& htmlViewDir() const { return sHTMLViewDir; }
  const std::string& htmlViewXMLFile() const { return sHTMLViewXMLFile; }
  const std::string& htmlViewPage() const { return sHTMLViewPage; }

  // The two steps of the window's unload: the XML view stopped; later the graphical view
  // stopped, the renderer released and the work subfolder removed.
  void unloadXMLView();
  void unloadHTMLView();

private:
  // The page of a document rendered through a template; "" when none was written.
  std::string RenderDocument(const std::string& templateFile, const std::string& xmlFile);

  clsXMLViewer& m_engine;
  XMLTreeModel& m_tree;
  BrowserView* wbViewXML = nullptr;
  BrowserView* wbHTMLView = nullptr;
  bool bHTMLViewAvailable = false;
  std::unique_ptr<HtmlTemplateRender> oHTMLRenderer;
  std::string sHTMLViewDir;
  std::string sHTMLViewXMLFile;
  std::string sHTMLViewPage;
};

}  // namespace ostrel::viewer

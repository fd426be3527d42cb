// The display of one file in the viewer window, from the choice to the tree, the list and the
// summary shown, on Qt's offscreen platform:
//   ostrel-viewer-bench SCHEMES_DIR FILE [TEMPLATES_DIR|- [VIEW_MODE]]
// prints "display_ms <milliseconds> tree_nodes <count> summary <text>" on standard output. With
// a view mode (0 the list, 1 the XML view, 2 the graphical view) the window is shown in it, and
// "page_ms <milliseconds>" follows: the time until the mode's page has loaded, or for the XML
// view of a file above its bound until the whole text has been read (0 for the list).
#include "offscreen_viewer_p.h"

#include "services/clsRegistry.h"
#include "viewer/qt/browser_control.h"
#include "viewer/qt/browser_views.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: ostrel-viewer-bench SCHEMES_DIR FILE [TEMPLATES_DIR|- [MODE]]\n");
    return 64;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int mode = argc == 5 ? std::atoi(argv[4]) : -1;
  if (mode >= 0)
    (void)ostrel::clsRegistry::shared().PutNumber(ostrel::RegistryRoot::CurrentUser,
                                                  ostrel::viewer::XMLViewForm::settingsKey(),
                                                  "ViewMode", mode);
  ostrel::bench::OffscreenViewer viewer(argv[1], argv[2]);
  if (argc >= 4 && std::string(argv[3]) != "-") viewer.engine.sHTMLTemplatesDir = argv[3];
  if (mode >= 0) viewer.form.show();
  QElapsedTimer timer;
  timer.start();
  viewer.display();
  const qint64 elapsed = timer.elapsed();
  qint64 page = 0;
  if (mode == 1 || mode == 2) {
    ostrel::viewer::BrowserViews& views = viewer.form.browsers();
    // The XML view's control, browser or plain text, and the graphical view are made when
    // their modes are shown.
    const auto loaded = [&] {
      if (mode == 1) return views.xmlViewDone();
      return !views.rendering() && views.htmlView() && views.htmlView()->loadDone();
    };
    while (!loaded()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    page = timer.elapsed();
  }
  const ostrel::viewer::XMLViewForm& form = viewer.form;
  const auto* tree = form.findChild<QTreeView*>(QStringLiteral("tvXML"));
  const auto* summary = form.findChild<QPushButton*>(QStringLiteral("lblCheckResults"));
  std::printf("display_ms %lld top_level_nodes %d summary %s\n", static_cast<long long>(elapsed),
              tree ? tree->model()->rowCount() : -1,
              summary ? summary->text().toStdString().c_str() : "");
  if (mode >= 0) std::printf("page_ms %lld\n", static_cast<long long>(page));
  for (const auto& message : viewer.prompter.messages())
    std::fprintf(stderr, "message: %s\n", message.text.c_str());
  return 0;
}

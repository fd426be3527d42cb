// The display of one file in the viewer window, from the choice to the tree, the list and the
// summary shown, on Qt's offscreen platform:
//   ostrel-viewer-bench SCHEMES_DIR FILE
// prints "display_ms <milliseconds> tree_nodes <count> summary <text>" on standard output.
#include "offscreen_viewer_p.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ostrel-viewer-bench SCHEMES_DIR FILE\n");
    return 64;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ostrel::bench::OffscreenViewer viewer(argv[1], argv[2]);
  QElapsedTimer timer;
  timer.start();
  viewer.display();
  const qint64 elapsed = timer.elapsed();
  const ostrel::viewer::XMLViewForm& form = viewer.form;
  const auto* tree = form.findChild<QTreeView*>(QStringLiteral("tvXML"));
  const auto* summary = form.findChild<QPushButton*>(QStringLiteral("lblCheckResults"));
  std::printf("display_ms %lld top_level_nodes %d summary %s\n", static_cast<long long>(elapsed),
              tree ? tree->model()->rowCount() : -1,
              summary ? summary->text().toStdString().c_str() : "");
  for (const auto& message : viewer.prompter.messages())
    std::fprintf(stderr, "message: %s\n", message.text.c_str());
  return 0;
}

// "Поиск далее" of the search window over a displayed file, on Qt's offscreen platform:
//   ostrel-search-bench SCHEMES_DIR FILE [REPS]
// Displays the file in the viewer window, opens the search window over it and times clicks of
// its button, each from the search position the click before left:
//   names, no hit      the whole tree walked from the top, ending in "Строка не найдена."
//   values, no hit     the same over the values
//   ..., latin         the same with a text of Latin letters, which every value may hold
//   values, last hit   a value of the last element: found after a walk through the whole tree,
//                      then the next click walks to the end and reports no hit
//   names, every hit   the ordinal of every goods item, by its element name: the clicks from
//                      one hit to the next
// Prints one line per case with the median and the slowest click in milliseconds, and exits
// with 1 when a click took longer than 300 ms.
#include "offscreen_viewer_p.h"
#include "viewer/qt/XMLSearchForm.h"
#include "viewer/qt/tree_list_views.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kLimitMs = 300;

struct Timing {
  std::vector<double> clicks;  // milliseconds
  int hits = 0;
  double median() const {
    std::vector<double> sorted = clicks;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
  }
  double slowest() const {
    return clicks.empty() ? 0 : *std::max_element(clicks.begin(), clicks.end());
  }
};

// Sets the text and the area (a change restarts at the top), then clicks `clicks` times.
Timing run(ostrel::viewer::XMLSearchForm& search, const QString& text, int area, int clicks) {
  search.findChild<QRadioButton*>(QStringLiteral("optSearch%1").arg(area))->setChecked(true);
  auto* line = search.findChild<QLineEdit*>(QStringLiteral("txtSearch"));
  line->setText(QString());
  line->setText(text);
  Timing timing;
  for (int i = 0; i < clicks; ++i) {
    QElapsedTimer timer;
    timer.start();
    search.search();
    timing.clicks.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (search.foundMode()) ++timing.hits;
  }
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: ostrel-search-bench SCHEMES_DIR FILE [REPS]\n");
    return 64;
  }
  const int reps = argc == 4 ? std::max(1, std::atoi(argv[3])) : 5;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ostrel::bench::OffscreenViewer viewer(argv[1], argv[2]);
  viewer.display();
  ostrel::viewer::XMLViewForm& form = viewer.form;
  form.show();

  ostrel::viewer::XMLSearchForm search(&form);
  search.fClient = &form;
  search.show();
  app.processEvents();

  struct Case {
    const char* name;
    QString text;
    int area;
    int clicks;
  };
  const std::vector<Case> cases = {
      {"names, no hit", QStringLiteral("нет такой строки"), 0, reps},
      {"values, no hit", QStringLiteral("нет такого значения"), 1, reps},
      {"names, no hit, latin", QStringLiteral("no such name"), 0, reps},
      {"values, no hit, latin", QStringLiteral("no such value"), 1, reps},
      {"values, last hit", QStringLiteral("2026-12-31"), 1, 2 * reps},
      {"names, every hit", QStringLiteral("goodsnumeric"), 0, 50 * reps},
  };
  bool ok = true;
  std::printf("%-22s %8s %6s %12s %12s\n", "case", "clicks", "hits", "median ms", "slowest ms");
  for (const Case& c : cases) {
    const Timing timing = run(search, c.text, c.area, c.clicks);
    ok = ok && timing.slowest() <= kLimitMs;
    std::printf("%-22s %8zu %6d %12.1f %12.1f\n", c.name, timing.clicks.size(), timing.hits,
                timing.median(), timing.slowest());
  }
  std::printf("tree_nodes %d\n", form.views().treeModel().nodeCount());
  return ok ? 0 : 1;
}

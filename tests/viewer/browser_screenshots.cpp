// Writes pictures of the viewer's browser views for the documentation. Not a test:
//   viewer_browser_screenshots OUT_DIR TEMPLATES_DIR SCHEMES_DIR DECLARATION INVENTORY LARGE
// TEMPLATES_DIR is a templates folder made by scripts/import-templates.sh from an album's XSLT
// folder, SCHEMES_DIR the album's schemas, DECLARATION and INVENTORY its samples and LARGE a
// big declaration of the benchmark corpus. Run on the offscreen platform or under Xvfb.

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "services/clsRegistry.h"
#include "viewer/qt/XMLViewForm.h"
#include "viewer/qt/browser_views.h"
#include "viewer/qt/html_view_menu.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace ostrel;
using namespace ostrel::viewer;

namespace {

constexpr int kLoadTimeout = 300000;

bool save(QWidget& window, const QString& path) {
  // Let the browser paint what it has laid out.
  QTest::qWait(1500);
  const bool ok = window.grab().save(path);
  std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

// Shows the print preview without waiting for the user, and keeps its picture.
class PreviewPicture : public PrintDialogs {
public:
  explicit PreviewPicture(QString path) : m_path(std::move(path)) {}
  bool choosePrinter(QPrinter&, QWidget*) override { return false; }
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint,
               QWidget* parent) override {
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    dialog.resize(1100, 1000);
    dialog.show();
    ok = QTest::qWaitForWindowExposed(&dialog) && save(dialog, m_path);
    dialog.close();
  }
  bool ok = false;

private:
  QString m_path;
};

// Prints to a PDF file instead of asking for a printer.
class PdfFile : public PrintDialogs {
public:
  explicit PdfFile(QString path) : m_path(std::move(path)) {}
  bool choosePrinter(QPrinter& printer, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_path);
    return true;
  }
  void preview(QPrinter&, const std::function<void(QPrinter*)>&, QWidget*) override {}

private:
  QString m_path;
};

struct Shot {
  std::string file;       // the document shown
  std::string templates;  // "" for none
  int mode;               // the view mode
  QString picture;
  bool preview = false;  // the print preview of the graphical view as well
  QString pdf = {};      // the graphical view printed to this PDF file as well
};

bool take(const Shot& shot, const std::string& schemes, const QDir& out, const std::string& work) {
  const std::string folder = work + "/" + std::to_string(std::hash<std::string>{}(shot.file)) + "/";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(shot.file,
                             folder + std::filesystem::path(shot.file).filename().string(),
                             std::filesystem::copy_options::overwrite_existing);
  clsXMLViewer engine;
  engine.sSchemesDir = schemes;
  engine.sHTMLTemplatesDir = shot.templates;
  clsRegistry().PutNumber(RegistryRoot::CurrentUser, XMLViewForm::settingsKey(), "ViewMode",
                          shot.mode);
  XMLViewForm form(engine);
  form.sInitialDir = folder;
  form.Load();
  form.resize(1400, 950);
  form.show();
  if (!QTest::qWaitFor([&] { return !form.isBusy(); }, kLoadTimeout)) return false;
  BrowserViews& views = form.browsers();
  // The XML view of a large file is plain text; the graphical view shows once its page is made.
  const auto loaded = [&] {
    if (shot.mode == 1) return views.xmlViewDone();
    return !views.rendering() && views.htmlView() && views.htmlView()->loadDone();
  };
  // How long the window's event loop was held at most while the view loaded.
  QElapsedTimer sinceTick;
  qint64 longestPause = 0;
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout,
                   [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
  sinceTick.start();
  ticks.start(10);
  QElapsedTimer loading;
  loading.start();
  if (!QTest::qWaitFor(loaded, kLoadTimeout)) return false;
  ticks.stop();
  std::fprintf(stderr, "%s: loaded in %lld ms, the event loop held at most %lld ms\n",
               qPrintable(shot.picture), static_cast<long long>(loading.elapsed()),
               static_cast<long long>(longestPause));
  bool ok = save(form, out.filePath(shot.picture));
  if (shot.preview) {
    PreviewPicture preview(out.filePath(QStringLiteral("viewer-print-preview-declaration.png")));
    setPrintDialogs(&preview);
    form.htmlViewMenu().run(QStringLiteral("PRINTPREVIEW"));
    setPrintDialogs(nullptr);
    ok = ok && preview.ok;
  }
  if (!shot.pdf.isEmpty()) {
    PdfFile pdf(out.filePath(shot.pdf));
    setPrintDialogs(&pdf);
    bool done = false;
    bool printed = false;
    QObject::connect(&form.htmlViewMenu(), &HtmlViewMenu::printDone, [&](bool success) {
      done = true;
      printed = success;
    });
    form.htmlViewMenu().run(QStringLiteral("PRINT"));
    ok = QTest::qWaitFor([&] { return done; }, kLoadTimeout) && printed && ok;
    std::fprintf(stderr, "%s %s\n", printed ? "wrote" : "could not write", qPrintable(shot.pdf));
    setPrintDialogs(nullptr);
  }
  form.close();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 7) {
    std::fprintf(stderr,
                 "usage: %s OUT_DIR TEMPLATES_DIR SCHEMES_DIR DECLARATION INVENTORY LARGE\n",
                 argv[0]);
    return 2;
  }
  QTemporaryDir work;
  qputenv("XDG_CONFIG_HOME", (work.path() + "/config").toLocal8Bit());
  qputenv("TMPDIR", (work.path() + "/tmp").toLocal8Bit());
  std::filesystem::create_directories(work.path().toStdString() + "/tmp");
  ui::HeadlessPrompter headless;
  ui::setProcessPrompter(&headless);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const std::string templates = argv[2];
  const std::string schemes = argv[3];
  const Shot shots[] = {
      {argv[4], templates, 2, QStringLiteral("viewer-graphical-declaration.png"), true,
       QStringLiteral("viewer-print-declaration.pdf")},
      {argv[5], templates, 2, QStringLiteral("viewer-graphical-inventory.png"), false,
       QStringLiteral("viewer-print-inventory.pdf")},
      {argv[4], "", 1, QStringLiteral("viewer-raw-declaration.png")},
      {argv[6], "", 1, QStringLiteral("viewer-raw-declaration-5000-goods.png")},
  };
  bool ok = true;
  for (const Shot& shot : shots) {
    QElapsedTimer timer;
    timer.start();
    ok = take(shot, schemes, out, work.path().toStdString() + "/docs") && ok;
    std::fprintf(stderr, "%s: %lld ms\n", qPrintable(shot.picture),
                 static_cast<long long>(timer.elapsed()));
  }
  return ok ? 0 : 1;
}

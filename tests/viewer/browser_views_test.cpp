// The viewer window's browser controls on the offscreen platform: the XML view of a file, the
// graphical view through the templates, the navigation lock, blocked requests, the menu of the
// "HTMLView" button and printing to a PDF file; and the XML view's page made without a window.
#include "viewer/qt/XMLViewForm.h"

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "services/clsRegistry.h"
#include "tests/support/files.h"
#include "tests/viewer/tab_stops.h"
#include "viewer/qt/browser_view.h"
#include "viewer/qt/browser_views.h"
#include "viewer/qt/html_view_menu.h"
#include "viewer/qt/tree_list_views.h"
#include "viewer/qt/tree_model.h"
#include "viewer/qt/xml_source_page_p.h"
#include "viewer/qt/xml_source_text.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(ostrel::viewer::XmlSourceFormatter::Output)

namespace ostrel::viewer::test {
namespace {

const std::string kExamples = OSTREL_SOURCE_DIR "/examples/";

// The browser engine's processes that this process has started.
int browserEngineProcesses() {
  const std::string self = std::to_string(::getpid());
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // "pid (name) state ppid ...", the name in parentheses, perhaps with blanks of its own.
    const std::size_t open = line.find('(');
    const std::size_t close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    std::string parent;
    rest >> state >> parent;
    if (parent == self && line.compare(open + 1, 11, "QtWebEngine") == 0) ++found;
  }
  return found;
}
const std::string kAlbum = OSTREL_SOURCE_DIR "/tests/fixtures/fts-album-5.23.0/";
// Loading a page starts the browser engine the first time: generous, never a sleep.
constexpr int kLoadTimeout = 60000;

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A template in the literal-result-element form with the given body.
std::string pageTemplate(const std::string& head, const std::string& body) {
  return "<html xsl:version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
         "<head><title>Проба</title>" +
         head + "</head><body>" + body + "</body></html>";
}

// Prints to PDF files instead of asking for a printer.
class PdfPrintDialogs : public PrintDialogs {
public:
  bool choosePrinter(QPrinter& printer, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printFile);
    ++chosen;
    return true;
  }
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint, QWidget*) override {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(previewFile);
    paint(&printer);
    ++previews;
  }
  QString printFile;
  QString previewFile;
  int chosen = 0;
  int previews = 0;
};

// The number of pages of a PDF file that QPrinter wrote.
int pdfPages(const std::string& pdf) {
  int pages = 0;
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return pages;
}

// Whether each page of a PDF file that QPrinter or the browser wrote is landscape, in order.
std::vector<bool> pdfLandscapePages(const std::string& pdf) {
  std::vector<bool> pages;
  for (std::size_t at = pdf.find("/MediaBox ["); at != std::string::npos;
       at = pdf.find("/MediaBox [", at + 1)) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::sscanf(pdf.c_str() + at, "/MediaBox [%lf %lf %lf %lf", &x0, &y0, &x1, &y1) == 4)
      pages.push_back(x1 - x0 > y1 - y0);
  }
  return pages;
}

}  // namespace

class BrowserViewsTest : public QObject {
  Q_OBJECT

private:
  QTemporaryDir m_root;
  ui::RecordingPrompter m_recorder;
  std::unique_ptr<ui::ScopedPrompter> m_scope;
  std::unique_ptr<clsXMLViewer> m_engine;
  std::unique_ptr<XMLViewForm> m_form;
  clsRegistry m_registry;
  PdfPrintDialogs m_print;

  std::string root() const { return m_root.path().toStdString() + "/"; }
  std::string folder(const std::string& name) const {
    const std::string path = root() + name + "/";
    std::filesystem::create_directories(path);
    return path;
  }

  // A new window over a fresh engine with these templates, in the view mode (the graphical
  // view unless told); beforeLoad runs between the window's making and its load.
  void open(const std::string& dir, const std::string& templates,
            const std::function<void()>& beforeLoad = {}, int mode = 2) {
    m_form.reset();
    m_engine = std::make_unique<clsXMLViewer>();
    m_engine->sSchemesDir = kExamples + "schemes/";
    m_engine->sHTMLTemplatesDir = templates;
    QVERIFY(m_registry.PutNumber(RegistryRoot::CurrentUser, XMLViewForm::settingsKey(), "ViewMode",
                                 mode));
    m_form = std::make_unique<XMLViewForm>(*m_engine);
    m_form->sInitialDir = dir;
    if (beforeLoad) beforeLoad();
    m_form->Load();
    m_form->show();
    QTRY_VERIFY(!m_form->isBusy());
  }
  BrowserViews& browsers() { return m_form->browsers(); }
  // The controls of the browser module, which this test links.
  BrowserView* xmlView() { return qobject_cast<BrowserView*>(browsers().viewXML()); }
  BrowserView* htmlView() { return qobject_cast<BrowserView*>(browsers().htmlView()); }

  // The text a view shows once it has loaded.
  static QString shownText(BrowserView* view) {
    if (!QTest::qWaitFor([&] { return view->loadDone(); }, kLoadTimeout)) return "<not loaded>";
    // Shared with the callback, which may come after a wait that gave up.
    auto text = std::make_shared<std::optional<QString>>();
    view->page()->toPlainText([text](const QString& t) { *text = t; });
    if (!QTest::qWaitFor([&] { return text->has_value(); }, kLoadTimeout)) return "<no text>";
    return **text;
  }

  // A templates folder holding one template for the example declaration, and the style sheet.
  std::string templatesWith(const std::string& name, const std::string& declarationTemplate) {
    const std::string templates = folder(name);
    writeFile(templates + "ExampleDeclaration.html", declarationTemplate);
    writeFile(templates + "TEMPLATES.CSS", "h1 { color: #123456; }\n");
    return templates;
  }
  std::string declarationFolder(const std::string& name) {
    const std::string docs = folder(name);
    std::filesystem::copy_file(kExamples + "documents/ExampleDeclaration_valid.xml",
                               docs + "ExampleDeclaration_valid.xml",
                               std::filesystem::copy_options::overwrite_existing);
    return docs;
  }

  // Clicks the tree node of number n.
  void clickNode(int32_t n) {
    TreeListViews& views = m_form->views();
    const QModelIndex index = views.treeModel().TreeNodeByIndex(n);
    views.tree()->setCurrentIndex(index);
    views.OnNodeClick(index);
  }
  // Shows the view mode as a click on its option does.
  void showMode(int mode) {
    m_form->findChild<QRadioButton*>(QStringLiteral("optViewMode%1").arg(mode))->click();
    QCOMPARE(m_form->selectedViewMode(), mode);
  }
  int32_t topNode(int row) {
    XMLTreeModel& model = m_form->views().treeModel();
    return model.numberOf(model.index(row, 0));
  }

private slots:
  void initTestCase() {
    QVERIFY(m_root.isValid());
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root() + "config"));
    qputenv("TMPDIR", QByteArray::fromStdString(root() + "tmp"));
    std::filesystem::create_directories(root() + "tmp");
    m_scope = std::make_unique<ui::ScopedPrompter>(m_recorder);
    setPrintDialogs(&m_print);
  }
  void init() {
    m_recorder.clear();
    m_print.chosen = 0;
    m_print.previews = 0;
  }
  void cleanup() { m_form.reset(); }
  void cleanupTestCase() { setPrintDialogs(nullptr); }

  // The navigation lock: only the URL the control was sent to, ignoring case.
  void navigationRule_data() {
    QTest::addColumn<QUrl>("target");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the same") << QUrl("file:///tmp/HTMLVIEW/DocBody_1.html") << true;
    QTest::newRow("other case") << QUrl("file:///tmp/htmlview/docbody_1.HTML") << true;
    QTest::newRow("a fragment") << QUrl("file:///tmp/HTMLVIEW/DocBody_1.html#a") << false;
    QTest::newRow("another page") << QUrl("file:///tmp/HTMLVIEW/DocBody_2.html") << false;
    QTest::newRow("remote") << QUrl("http://127.0.0.1/DocBody_1.html") << false;
    QTest::newRow("the XML view") << xmlSourceUrl("/tmp/HTMLVIEW/DocBody_1.html") << false;
    QTest::newRow("empty") << QUrl() << false;
  }
  void navigationRule() {
    QFETCH(QUrl, target);
    QFETCH(bool, allowed);
    QCOMPARE(navigationAllowed(target, QUrl("file:///tmp/HTMLVIEW/DocBody_1.html")), allowed);
  }

  // The XML view's address keeps every character of the file's path.
  void sourceUrlKeepsThePath() {
    const QString path = QStringLiteral("/tmp/a%41 #1?x=Документ.xml");
    const QUrl url = xmlSourceUrl(path);
    QCOMPARE(url.scheme(), QString(kXmlSourceScheme));
    QCOMPARE(url.path(), path);
    QVERIFY(!url.hasQuery());
    QVERIFY(!url.hasFragment());
    QCOMPARE(QUrl(url.toString(QUrl::FullyEncoded)).path(), path);
  }

  // The request rule: the sent file, and for a page the existing files of its own folder.
  void requestRule_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the page") << "page.html" << false << true;
    QTest::newRow("its style sheet") << "TEMPLATES.CSS" << true << true;
    QTest::newRow("style sheet of XML text") << "TEMPLATES.CSS" << false << false;
    QTest::newRow("missing file") << "missing.css" << true << false;
    QTest::newRow("subfolder") << "sub/inner.css" << true << false;
    QTest::newRow("link out of the folder") << "link.css" << true << false;
    QTest::newRow("up and out") << "../secret.txt" << true << false;
    QTest::newRow("remote") << "http://127.0.0.1:1/x.css" << true << false;
  }
  void requestRule() {
    QFETCH(QString, request);
    QFETCH(bool, withFolder);
    QFETCH(bool, allowed);
    const std::string pages = folder("rule/pages");
    folder("rule/pages/sub");
    writeFile(pages + "page.html", "<p/>");
    writeFile(pages + "TEMPLATES.CSS", "p{}");
    writeFile(pages + "sub/inner.css", "p{}");
    writeFile(root() + "rule/secret.txt", "secret");
    std::error_code ec;
    std::filesystem::create_symlink(root() + "rule/secret.txt", pages + "link.css", ec);
    const QString dir = QString::fromStdString(pages);
    const QUrl url =
        request.startsWith("http") ? QUrl(request) : QUrl::fromLocalFile(dir + request);
    QCOMPARE(requestAllowed(url, QUrl::fromLocalFile(dir + "page.html"), withFolder ? dir : ""),
             allowed);
  }

  // The XML view's page: escaped text, coloured markup, chunks that end anywhere; and its plain
  // text for the large file's view: the same lines, nothing escaped.
  void sourceFormatting_data() {
    using Output = XmlSourceFormatter::Output;
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<Output>("output");
    QTest::addColumn<QString>("html");
    QTest::newRow("element") << QStringList{"<a x=\"1\">t&amp;</a>"} << Output::ColouredHtml
                             << "<span class=\"t\">&lt;a x=<span class=\"v\">\"1\"</span>&gt;"
                                "</span>t&amp;amp;<span class=\"t\">&lt;/a&gt;</span>";
    QTest::newRow("cut inside a value")
        << QStringList{"<a x='1", "'/>"} << Output::ColouredHtml
        << "<span class=\"t\">&lt;a x=<span class=\"v\">'1'</span>/&gt;</span>";
    QTest::newRow("comment with markup")
        << QStringList{"<!-- <b> -", "-><c/>"} << Output::ColouredHtml
        << "<span class=\"t\">&lt;!--</span><span class=\"c\"> &lt;b&gt; --&gt;</span>"
           "\n<span class=\"t\">&lt;c/&gt;</span>";
    QTest::newRow("declaration") << QStringList{"<?xml version=\"1.0\"?>"} << Output::ColouredHtml
                                 << "<span class=\"t\">&lt;?xml version=\"1.0\"?&gt;</span>";
    QTest::newRow("unfinished tag closed") << QStringList{"<a x=\"1"} << Output::ColouredHtml
                                           << "<span class=\"t\">&lt;a x=<span class=\"v\">\"1"
                                              "</span></span>";
    QTest::newRow("plain") << QStringList{"<a x=\"1\">&</a>"} << Output::Html
                           << "&lt;a x=\"1\"&gt;&amp;&lt;/a&gt;";
    QTest::newRow("one line as a tree") << QStringList{"<a><b>1</b><c", "/></a>"} << Output::Html
                                        << "&lt;a&gt;\n  &lt;b&gt;1&lt;/b&gt;\n  &lt;c/&gt;\n"
                                           "&lt;/a&gt;";
    QTest::newRow("own lines kept") << QStringList{"<a>\n  <b/>\n</a>"} << Output::Html
                                    << "&lt;a&gt;\n  &lt;b/&gt;\n&lt;/a&gt;";
    QTest::newRow("script is text") << QStringList{"<script>alert(1)</script>"} << Output::Html
                                    << "&lt;script&gt;alert(1)&lt;/script&gt;";
    QTest::newRow("text as it is") << QStringList{"<a x=\"1\">t&amp;<!-- <b> --></a>"}
                                   << Output::Text << "<a x=\"1\">t&amp;<!-- <b> -->\n</a>";
    QTest::newRow("text, one line as a tree") << QStringList{"<a><b>1</b><c", "/></a><"}
                                              << Output::Text << "<a>\n  <b>1</b>\n  <c/>\n</a><";
  }
  void sourceFormatting() {
    QFETCH(QStringList, chunks);
    QFETCH(XmlSourceFormatter::Output, output);
    QFETCH(QString, html);
    XmlSourceFormatter formatter(output);
    QString out;
    for (const QString& chunk : chunks) formatter.format(chunk, out);
    formatter.finish(out);
    QCOMPARE(out, html);
  }

  // The encoding of a file: its byte-order mark, else its declaration, else UTF-8.
  void sourceEncoding_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("encoding");
    QTest::newRow("declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>")
                                 << QByteArray("windows-1251");
    QTest::newRow("single quotes")
        << QByteArray("<?xml version='1.0' encoding='KOI8-R'?><a/>") << QByteArray("KOI8-R");
    QTest::newRow("none") << QByteArray("<?xml version=\"1.0\"?><a/>") << QByteArray("UTF-8");
    QTest::newRow("not a declaration")
        << QByteArray("<a encoding=\"cp1251\"/>") << QByteArray("UTF-8");
    QTest::newRow("UTF-16 mark") << QByteArray("\xFF\xFE<\0", 4) << QByteArray("UTF-16LE");
  }
  void sourceEncoding() {
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, encoding);
    QCOMPARE(xmlEncodingOf(start), encoding);
  }

  // A file in windows-1251 comes out as UTF-8 text; a large file without colours.
  void sourcePageOfFiles() {
    const std::string dir = folder("source");
    writeFile(dir + "cp.xml",
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a>\xCF\xF0\xE8\xE2\xE5\xF2</a>");
    XmlSourcePage small(QString::fromStdString(dir + "cp.xml"));
    QVERIFY(small.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(small.readAll());
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY(page.contains(QStringLiteral("&gt;</span>Привет<span class=\"t\">&lt;/a&gt;")));
    QVERIFY(page.endsWith("</pre></body></html>"));

    std::string big = "<?xml version=\"1.0\"?><r>";
    while (big.size() <= static_cast<std::size_t>(kColouredSourceLimit))
      big += "<g n=\"1\">текст &amp; ещё</g>\n";
    big += "</r>";
    writeFile(dir + "big.xml", big);
    XmlSourcePage large(QString::fromStdString(dir + "big.xml"));
    QVERIFY(large.open(QIODevice::ReadOnly));
    const QByteArray bytes = large.readAll();
    QVERIFY(!bytes.contains("<span"));
    // Blocks of bounded size, cut at line ends.
    qsizetype longest = 0;
    for (const QString& block : QString::fromUtf8(bytes).split("</pre><pre>"))
      longest = std::max(longest, block.size());
    QVERIFY(bytes.count("</pre><pre>") > 10);
    QVERIFY(longest < 80 * 1024);
    QVERIFY(bytes.contains("\n</pre><pre>&lt;g n="));
    QVERIFY(bytes.contains("&lt;g n=\"1\"&gt;текст &amp;amp; ещё&lt;/g&gt;"));
    QVERIFY(bytes.endsWith("&lt;/r&gt;</pre></body></html>"));
    QVERIFY(large.atEnd());

    XmlSourcePage missing(QString::fromStdString(dir + "missing.xml"));
    QVERIFY(!missing.open(QIODevice::ReadOnly));
  }

  // The list mode starts nothing of the browser engine: not for a file shown while the
  // graphical view is available, nor for the empty folder, which both views would show. Runs
  // before any test that makes a browser control, as the engine's processes stay once started.
  void listModeStartsNoBrowserEngine() {
    const std::string docs = declarationFolder("list-only");
    open(docs, kExamples + "templates/", {}, 0);
    QVERIFY(browsers().available());
    QVERIFY(m_form->views().treeModel().nodeCount() > 0);
    QCOMPARE(browsers().xmlViewFile(), docs + "ExampleDeclaration_valid.xml");
    QVERIFY(m_form->findChildren<QWebEngineView*>().isEmpty());
    QVERIFY(!browsers().rendering());

    m_form->findChild<QLineEdit*>("txtDir")->setText(QString::fromStdString(folder("list-empty")));
    m_form->FillFileList();
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(browsers().xmlViewFile(), m_form->CurrentFile());
    QVERIFY(m_form->findChildren<QWebEngineView*>().isEmpty());
    QCOMPARE(browserEngineProcesses(), 0);
    QVERIFY(m_recorder.messages().empty());
  }

  // Each browser control is made when its mode is first shown and it has a page to show (the
  // graphical view's once its page is made), and shows the file's page.
  void browserMadeWhenItsModeIsShown_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("shown");
    QTest::newRow("XML view") << 1 << "<DeclarationKind>ИМ</DeclarationKind>";
    QTest::newRow("graphical view") << 2 << "Декларация на товары";
  }
  void browserMadeWhenItsModeIsShown() {
    QFETCH(int, mode);
    QFETCH(QString, shown);
    open(declarationFolder("lazy"), kExamples + "templates/", {}, 0);
    QVERIFY(m_form->views().treeModel().nodeCount() > 0);
    QVERIFY(m_form->findChildren<QWebEngineView*>().isEmpty());
    showMode(mode);
    BrowserView* made = nullptr;
    QTRY_VERIFY((made = mode == 1 ? xmlView() : htmlView()) != nullptr);
    QCOMPARE(m_form->findChildren<QWebEngineView*>(), QList<QWebEngineView*>({made->view()}));
    const QString text = shownText(made);
    QVERIFY2(text.contains(shown), qPrintable(text.left(300)));
    QVERIFY(made->isVisible());
    QVERIFY(browserEngineProcesses() > 0);
    // Back to the list and again: the same control, nothing more made.
    showMode(0);
    showMode(mode);
    QCOMPARE(m_form->findChildren<QWebEngineView*>(), QList<QWebEngineView*>({made->view()}));
    QVERIFY(m_recorder.messages().empty());
  }

  // A file above the bound shows in the XML view as plain text, without the browser: all of the
  // file's text (its own lines kept, a tag that follows another on a line of its own), decoded,
  // nothing escaped, read only but selectable from the keyboard, in the reading order. The next
  // file within the bound shows in the browser control again, and the text goes.
  void largeFileShowsAsPlainText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    const QByteArray declaration = QByteArray::fromStdString(
        testing::readAll(kExamples + "documents/ExampleDeclaration_valid.xml"));
    QTest::newRow("declaration") << "ExampleDeclaration_valid.xml" << declaration
                                 << QString::fromUtf8(declaration);
    QTest::newRow("windows-1251")
        << "cp.xml"
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a x=\"&amp;\"><b>"
               "\xCF\xF0\xE8\xE2\xE5\xF2 &lt;</b><c/></a>")
        << QString::fromUtf8(
               "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<a x=\"&amp;\">"
               "\n  <b>Привет &lt;</b>\n  <c/>\n</a>");
    // Windows line ends, one of them cut by the end of the first piece read.
    QByteArray crlf = "<?xml version=\"1.0\"?>\r\n<r>";
    crlf += QByteArray(kSourceChunk - 1 - crlf.size(), 'x') + "\r\n<b/>\r\n</r>\r\n";
    QTest::newRow("CR LF") << "crlf.xml" << crlf << QString::fromLatin1(crlf).replace("\r\n", "\n");
  }
  void largeFileShowsAsPlainText() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    const std::string docs = folder("large/" + std::string(QTest::currentDataTag()));
    writeFile(docs + name.toStdString(), content.toStdString());
    open(docs, root() + "no-templates/", {}, 0);
    const qint64 bound = browsers().textViewLimit();
    QCOMPARE(bound, qint64{4} * 1024 * 1024);
    browsers().setTextViewLimit(content.size() - 1);
    showMode(1);
    XmlSourceText* shown = browsers().xmlText();
    QVERIFY(shown);
    QCOMPARE(shown->objectName(), QStringLiteral("txtViewXML"));
    QVERIFY(shown->isVisible());
    QTRY_VERIFY(browsers().xmlViewDone());
    QVERIFY(shown->loadSucceeded());
    QCOMPARE(shown->sentFile().toStdString(), docs + name.toStdString());
    QVERIFY(m_form->findChildren<QWebEngineView*>().isEmpty());
    QCOMPARE(shown->toPlainText(), text);
    QVERIFY(shown->isReadOnly());
    // Tab reaches it first, then the view-mode options (the one of them that Tab enters).
    const TabStops stops = tabStops(m_form.get());
    QCOMPARE(stops.names.front(), QStringLiteral("txtViewXML"));
    QVERIFY2(stops.names.at(1).startsWith("optViewMode"), qPrintable(stops.names.join(' ')));
    QCOMPARE(stops.spoken.front(), QStringLiteral("Просмотр файла"));
    // The caret at the start, from where the keyboard selects to the end.
    QCOMPARE(shown->textCursor().position(), 0);
    shown->setFocus();
    QTest::keyClick(shown, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shown->textCursor().selectedText().size(), shown->document()->characterCount() - 1);

    browsers().setTextViewLimit(bound);
    m_form->StartDisplayFile();
    QTRY_VERIFY(!m_form->isBusy());
    QVERIFY(xmlView());
    QVERIFY(xmlView()->isVisible());
    QVERIFY(!shown->isVisible());
    QVERIFY(shown->toPlainText().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(browsers().xmlViewDone(), kLoadTimeout);
    QVERIFY(xmlView()->loadSucceeded());
    QVERIFY(m_recorder.messages().empty());
  }

  // The XML view shows the displayed file's text, made when its mode is first shown; without
  // templates the graphical option is not offered.
  void xmlViewShowsTheFile() {
    const std::string docs = declarationFolder("plain");
    open(docs, root() + "no-templates/");
    QVERIFY(!browsers().available());
    QVERIFY(!m_form->findChild<QRadioButton*>("optViewMode2")->isVisibleTo(m_form.get()));
    QCOMPARE(m_form->selectedViewMode(), 0);
    QVERIFY(!xmlView());
    showMode(1);
    QCOMPARE(xmlView()->sentFile().toStdString(), docs + "ExampleDeclaration_valid.xml");
    QCOMPARE(xmlView()->sentUrl().scheme(), QString(kXmlSourceScheme));
    const QString text = shownText(xmlView());
    QVERIFY2(text.contains("<DeclarationKind>ИМ</DeclarationKind>"), qPrintable(text.left(300)));
    QVERIFY(xmlView()->loadSucceeded());
    QVERIFY(m_recorder.messages().empty());
  }

  // A browser control made and loaded after the window was shown leaves the window as it was
  // made: the window is not made anew (which ended the process on X11).
  void windowNotMadeAnewByAHiddenView() {
    m_form.reset();
    m_engine = std::make_unique<clsXMLViewer>();
    m_engine->sSchemesDir = kExamples + "schemes/";
    QVERIFY(
        m_registry.PutNumber(RegistryRoot::CurrentUser, XMLViewForm::settingsKey(), "ViewMode", 0));
    m_form = std::make_unique<XMLViewForm>(*m_engine);
    m_form->sInitialDir = declarationFolder("window");
    m_form->Load();
    m_form->show();
    // The window as first made, before the XML view loads its first page.
    const QPointer<QWindow> shown = m_form->windowHandle();
    QVERIFY(shown);
    QVERIFY(!xmlView());
    showMode(1);
    // Made once the file is displayed.
    QTRY_VERIFY(xmlView());
    QVERIFY(!shownText(xmlView()).isEmpty());
    QVERIFY(xmlView()->loadSucceeded());
    QCOMPARE(m_form->windowHandle(), shown.data());
  }

  // A container of documents of different kinds: each document's node shows its own template;
  // nodes within the shown document do not render again.
  void containerShowsEachDocumentsTemplate() {
    const std::string docs = folder("container");
    std::filesystem::copy_file(kExamples + "documents/ExampleContainer.xml",
                               docs + "ExampleContainer.xml");
    open(docs, kExamples + "templates/");
    QVERIFY(browsers().available());
    QCOMPARE(m_form->selectedViewMode(), 2);
    const std::string pages = browsers().htmlViewDir();
    QTRY_COMPARE(browsers().htmlViewPage(), pages + "DocBody_1.html");
    QVERIFY(htmlView()->isVisible());
    QVERIFY(QString::fromStdString(browsers().htmlViewXMLFile()).endsWith("DocBody_1.XML"));
    QCOMPARE(testing::readAll(pages + "TEMPLATES.CSS"),
             testing::readAll(kExamples + "templates/TEMPLATES.CSS"));
    QVERIFY(shownText(htmlView()).contains("Декларация на товары"));

    clickNode(topNode(1));
    QTRY_COMPARE(browsers().htmlViewPage(), pages + "DocBody_2.html");
    QCOMPARE(htmlView()->sentFile().toStdString(), pages + "DocBody_2.html");
    QVERIFY(shownText(htmlView()).contains("Опись документов"));

    // A node inside the shown document: its page is already shown, nothing is rendered.
    std::filesystem::remove(pages + "DocBody_2.html");
    clickNode(topNode(1) + 1);
    QVERIFY(!browsers().rendering());
    QVERIFY(!std::filesystem::exists(pages + "DocBody_2.html"));

    clickNode(topNode(0) + 1);
    QTRY_COMPARE(browsers().htmlViewPage(), pages + "DocBody_1.html");
    QVERIFY(shownText(htmlView()).contains("Декларация на товары"));
    QVERIFY(m_recorder.messages().empty());

    // Closing removes the rendered pages.
    m_form->close();
    QVERIFY(!std::filesystem::exists(pages));
  }

  // While a page is being made the window is usable: the tree takes keys, the view says that
  // the page is being made, the menu's commands say that it is not ready; then the page appears.
  void slowPageLeavesTheWindowUsable() {
    auto released = std::make_shared<std::atomic<bool>>(false);
    // The render is held until released, or until it is stopped.
    const auto holdRender = [released](const std::atomic<bool>& stop) {
      while (!released->load() && !stop.load()) std::this_thread::yield();
    };
    open(declarationFolder("slow"), kExamples + "templates/",
         [&] { m_form->browsers().setRenderHook(holdRender); });
    QVERIFY(browsers().rendering());
    auto* label = m_form->findChild<QLabel*>("lblHTMLViewRendering");
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QString::fromUtf8(kRenderingText));
    QVERIFY(!htmlView());  // the control is made once there is a page to show

    QTreeView* tree = m_form->views().tree();
    QVERIFY(tree->isEnabled());
    tree->setFocus();
    const QModelIndex first = tree->model()->index(0, 0);
    tree->setCurrentIndex(first);
    tree->collapse(first);
    // Right opens the document's node, Down goes to its first child, Up back.
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(tree->isExpanded(first));
    QTest::keyClick(tree, Qt::Key_Down);
    QCOMPARE(tree->currentIndex().parent(), first);
    QTest::keyClick(tree, Qt::Key_Up);
    QCOMPARE(tree->currentIndex(), first);
    QVERIFY(browsers().rendering());

    m_form->htmlViewMenu().run("PRINT");
    QCOMPARE(m_print.chosen, 0);
    QCOMPARE(m_recorder.texts().size(), std::size_t{1});
    QCOMPARE(m_recorder.messages()[0].icon, ui::Icon::Information);
    m_recorder.clear();

    released->store(true);
    QTRY_VERIFY(!browsers().rendering());
    QVERIFY(!label->isVisible());
    QCOMPARE(browsers().htmlViewPage(), browsers().htmlViewDir() + "ExampleDeclaration_valid.html");
    QVERIFY(shownText(htmlView()).contains("Декларация на товары"));
    QVERIFY(htmlView()->isVisible());
    QVERIFY(m_recorder.messages().empty());
  }

  // Closing the window while a page is being made stops the render in the stylesheet, so that
  // the window closes without waiting for the render's bounds, and leaves no page.
  void closingStopsThePageBeingMade() {
    auto entered = std::make_shared<std::atomic<bool>>(false);
    // A stylesheet that runs far longer than any test: four loops over every node.
    const std::string templates = templatesWith(
        "endless",
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><html><body><xsl:for-each select=\"//node()\">"
        "<xsl:for-each select=\"//node()\"><xsl:for-each select=\"//node()\">"
        "<xsl:for-each select=\"//node()\"><xsl:variable name=\"v\" select=\"1\"/>"
        "<xsl:if test=\"$v = 2\">x</xsl:if></xsl:for-each></xsl:for-each></xsl:for-each>"
        "</xsl:for-each></body></html></xsl:template></xsl:stylesheet>");
    open(declarationFolder("endless-docs"), templates, [&] {
      m_form->browsers().setRenderHook([entered](const std::atomic<bool>&) { *entered = true; });
    });
    QTRY_VERIFY(entered->load());
    QVERIFY(browsers().rendering());
    const std::string page = browsers().htmlViewDir() + "ExampleDeclaration_valid.html";
    m_form->close();
    QVERIFY(!browsers().rendering());
    QCOMPARE(browsers().lastRenderFailure(), std::string("формирование страницы остановлено"));
    QVERIFY(!std::filesystem::exists(page));
  }

  // A new display gives up the page being made for the file shown before (a render held until
  // it is stopped) and makes the new one.
  void newDisplayStopsThePageBeingMade() {
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto renders = std::make_shared<std::atomic<int>>(0);
    open(declarationFolder("redisplay"), kExamples + "templates/", [&] {
      m_form->browsers().setRenderHook([released, renders](const std::atomic<bool>& stop) {
        ++*renders;
        while (!released->load() && !stop.load()) std::this_thread::yield();
      });
    });
    QVERIFY(browsers().rendering());
    m_form->StartDisplayFile();
    QTRY_VERIFY(!m_form->isBusy());
    QTRY_COMPARE(renders->load(), 2);
    QVERIFY(browsers().rendering());
    released->store(true);
    QTRY_VERIFY(!browsers().rendering());
    QVERIFY(shownText(htmlView()).contains("Декларация на товары"));
  }

  // A template that fails leaves no page: the graphical view shows the document's XML.
  void failingTemplateShowsRawXml() {
    const std::string templates =
        templatesWith("failing",
                      "<xsl:stylesheet version=\"1.0\" "
                      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template "
                      "match=\"/\"><xsl:value-of select=\"no-such-function()\"/></xsl:template>"
                      "</xsl:stylesheet>");
    open(declarationFolder("failing-docs"), templates);
    QVERIFY(browsers().available());
    QTRY_VERIFY(!browsers().rendering());
    const std::string document = browsers().htmlViewXMLFile();
    QVERIFY(QString::fromStdString(document).endsWith("/ExampleDeclaration_valid.xml"));
    QCOMPARE(browsers().htmlViewPage(), document);
    QCOMPARE(htmlView()->sentUrl().scheme(), QString(kXmlSourceScheme));
    QVERIFY(!std::filesystem::exists(browsers().htmlViewDir() + "ExampleDeclaration_valid.html"));
    QVERIFY(shownText(htmlView()).contains("<DeclarationKind>ИМ</DeclarationKind>"));
    QVERIFY(m_recorder.messages().empty());
  }

  // A page that sends the view elsewhere (a refresh, a clicked link) stays where it is; nothing
  // reaches the address.
  void linkElsewhereIsRefused() {
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const std::string target = "http://127.0.0.1:" + std::to_string(listener.serverPort()) + "/";
    const std::string templates = templatesWith(
        "links",
        pageTemplate("<meta http-equiv=\"refresh\" content=\"0; url=" + target + "refresh\"/>",
                     "<a href=\"" + target +
                         "link\" style=\"position:fixed;left:0;top:0;width:100%;height:100%;"
                         "display:block\">Ссылка</a>"));
    open(declarationFolder("links-docs"), templates);
    QTRY_VERIFY(!browsers().rendering());
    const QUrl page = htmlView()->sentUrl();
    QVERIFY(page.isLocalFile());
    QVERIFY(shownText(htmlView()).contains("Ссылка"));
    QTRY_VERIFY_WITH_TIMEOUT(
        htmlView()->refusedNavigations().contains(QUrl(QString::fromStdString(target + "refresh"))),
        kLoadTimeout);

    QWidget* surface = htmlView()->view()->focusProxy();
    QVERIFY(surface);
    QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(
        htmlView()->refusedNavigations().contains(QUrl(QString::fromStdString(target + "link"))),
        kLoadTimeout);
    QCOMPARE(htmlView()->page()->url(), page);
    QCOMPARE(htmlView()->sentUrl(), page);
    QCoreApplication::processEvents();
    QVERIFY(!listener.hasPendingConnections());
    QVERIFY(m_recorder.messages().empty());
  }

  // A page may use its own folder's style sheet; another local file and a remote address are
  // never fetched, and a document's markup is only text in the XML view.
  void otherRequestsAreBlocked() {
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const std::string remote = "http://127.0.0.1:" + std::to_string(listener.serverPort());
    const std::string secret = folder("secrets") + "secret.png";
    writeFile(secret, "not an image");
    const std::string templates = templatesWith(
        "blocked",
        pageTemplate("<link rel=\"stylesheet\" href=\"TEMPLATES.CSS\"/><link rel=\"stylesheet\" "
                     "href=\"" +
                         remote + "/remote.css\"/>",
                     "<h1>Заголовок</h1><img src=\"file://" + secret + "\"/><img src=\"" + remote +
                         "/remote.png\"/><iframe src=\"file://" + secret + "\"></iframe>"));
    const std::string docs = declarationFolder("blocked-docs");
    writeFile(docs + "refers.xml",
              "<refers><img xmlns=\"http://www.w3.org/1999/xhtml\" src=\"" + remote +
                  "/doc.png\"/><img xmlns=\"http://www.w3.org/1999/xhtml\" src=\"file://" + secret +
                  "\"/></refers>");
    open(docs, templates);
    QVERIFY(shownText(htmlView()).contains("Заголовок"));
    const QList<QUrl> blocked = htmlView()->blockedRequests();
    QVERIFY(blocked.contains(QUrl::fromLocalFile(QString::fromStdString(secret))));
    for (const QUrl& url : blocked)
      QVERIFY2(!url.path().endsWith("TEMPLATES.CSS"), qPrintable(url.toString()));

    // The XML view of a document that names other files and addresses asks for nothing.
    auto* list = m_form->findChild<QListWidget*>("lstFiles");
    list->setCurrentItem(list->findItems("refers.xml", Qt::MatchExactly).front());
    m_form->StartDisplayFile();
    QTRY_VERIFY(!m_form->isBusy());
    showMode(1);
    QVERIFY(shownText(xmlView()).contains("src=\"file://" + QString::fromStdString(secret)));
    QVERIFY(xmlView()->blockedRequests().isEmpty());
    QCoreApplication::processEvents();
    QVERIFY(!listener.hasPendingConnections());
  }

  // An empty folder: both views show the marker document, each once its mode is shown.
  void emptyFolderInBothViews() {
    open(folder("empty"), kExamples + "templates/");
    QVERIFY(browsers().available());
    QVERIFY(!browsers().rendering());
    const std::string marker = m_form->CurrentFile();
    QCOMPARE(htmlView()->sentFile().toStdString(), marker);
    QCOMPARE(browsers().htmlViewXMLFile(), marker);
    QCOMPARE(browsers().htmlViewPage(), marker);
    QVERIFY(shownText(htmlView()).contains("<EmptyDir/>"));
    QVERIFY(!xmlView());
    showMode(1);
    QCOMPARE(xmlView()->sentFile().toStdString(), marker);
    QVERIFY(shownText(xmlView()).contains("<EmptyDir/>"));
    QVERIFY(m_recorder.messages().empty());
  }

  // The button's menu in its order; "Печать" and "Просмотр печати" print the rendered page.
  void printsTheRenderedPage() {
    open(declarationFolder("print"), kExamples + "templates/");
    auto* toolbar = m_form->findChild<QToolBar*>("tbTreeMode");
    QAction* button = toolbar->findChild<QAction*>("HTMLView");
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    QStringList texts;
    QStringList keys;
    for (QAction* action : button->menu()->actions()) {
      texts << action->text();
      keys << action->objectName();
    }
    QCOMPARE(texts, QStringList(
                        {"Сохранить", "Поиск", "Просмотр печати", "Печать", "Открыть в браузере"}));
    QCOMPARE(keys, QStringList({"SAVE", "FIND", "PRINTPREVIEW", "PRINT", "OPENINBROWSER"}));
    QCOMPARE(qobject_cast<QToolButton*>(toolbar->widgetForAction(button))->popupMode(),
             QToolButton::MenuButtonPopup);
    QVERIFY(shownText(htmlView()).contains("Декларация на товары"));
    QCOMPARE(htmlView()->sentFile().toStdString(),
             browsers().htmlViewDir() + "ExampleDeclaration_valid.html");

    const std::string printed = root() + "printed.pdf";
    m_print.printFile = QString::fromStdString(printed);
    QSignalSpy done(&m_form->htmlViewMenu(), &HtmlViewMenu::printDone);
    button->menu()->actions().at(3)->trigger();
    QCOMPARE(m_print.chosen, 1);
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kLoadTimeout);
    QCOMPARE(done.at(0).at(0).toBool(), true);
    const std::string pdf = testing::readAll(printed);
    QVERIFY(pdf.starts_with("%PDF"));
    QVERIFY(pdfPages(pdf) >= 1);

    const std::string previewed = root() + "preview.pdf";
    m_print.previewFile = QString::fromStdString(previewed);
    button->menu()->actions().at(2)->trigger();
    QCOMPARE(m_print.previews, 1);
    const std::string preview = testing::readAll(previewed);
    QVERIFY(preview.starts_with("%PDF"));
    QVERIFY(pdfPages(preview) >= 1);
    QVERIFY(m_recorder.messages().empty());
  }

  // The album's forms print as their sheets are drawn: the rendered page is linked to the
  // templates' style sheet, and printing to a PDF file gives each sheet a page of its own in its
  // own orientation (the declaration's wide second sheet on landscape), with text, not pictures.
  void albumFormsPrintAsTheirSheets() {
    const std::string templates = root() + "album-templates";
    const std::string command = "bash '" OSTREL_SOURCE_DIR "/scripts/import-templates.sh' '" +
                                kAlbum + "xslt' '" + templates + "' >/dev/null";
    QCOMPARE(std::system(command.c_str()), 0);
    const std::string docs = folder("album-docs");
    std::filesystem::copy_file(kAlbum + "samples/ESADout_CU_sample.xml",
                               docs + "ESADout_CU_sample.xml");
    open(docs, templates + "/");
    QVERIFY(shownText(htmlView()).contains("ДЕКЛАРАЦИЯ"));
    const std::string page = testing::readAll(browsers().htmlViewPage());
    QVERIFY(page.find("href=\"TEMPLATES.CSS\"") != std::string::npos);
    QVERIFY(page.find("href=\"TEMPLATES.CSS\"") > page.find("</style>"));

    const std::string printed = root() + "album.pdf";
    m_print.printFile = QString::fromStdString(printed);
    QSignalSpy done(&m_form->htmlViewMenu(), &HtmlViewMenu::printDone);
    m_form->htmlViewMenu().run("PRINT");
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, kLoadTimeout);
    QCOMPARE(done.at(0).at(0).toBool(), true);
    const std::string pdf = testing::readAll(printed);
    QVERIFY(pdf.starts_with("%PDF"));
    QCOMPARE(pdfLandscapePages(pdf), std::vector<bool>({false, true}));
    QVERIFY(pdf.find("/Font") != std::string::npos);
    QVERIFY(pdf.find("/Subtype /Image") == std::string::npos);
    QVERIFY(m_recorder.messages().empty());
  }

  // "Сохранить" writes the page where asked; "Поиск" opens the find bar; "Открыть в браузере"
  // without a page shows the operation's error.
  void saveFindAndOpen() {
    open(declarationFolder("save"), kExamples + "templates/");
    QVERIFY(shownText(htmlView()).contains("Декларация на товары"));
    HtmlViewMenu& menu = m_form->htmlViewMenu();
    const std::string saved = folder("saved") + "page.html";
    QString suggested;
    menu.setSaveAsker([&](const QString& name) {
      suggested = name;
      return QString::fromStdString(saved);
    });
    // A click on the button itself saves.
    m_form->findChild<QToolBar*>("tbTreeMode")->findChild<QAction*>("HTMLView")->trigger();
    QCOMPARE(suggested, QStringLiteral("ExampleDeclaration_valid.html"));
    QTRY_VERIFY_WITH_TIMEOUT(
        testing::readAll(saved).find("Декларация на товары") != std::string::npos, kLoadTimeout);

    menu.run("FIND");
    auto* findBar = m_form->findChild<QWidget*>("htmlFindBar");
    QVERIFY(findBar->isVisible());

    browsers().forgetHTMLView();
    menu.run("OPENINBROWSER");
    QCOMPARE(m_recorder.texts(), std::vector<std::string>({"Ошибка 53 при выполнении операции."}));
    QCOMPARE(m_recorder.messages()[0].icon, ui::Icon::Error);
  }
};

}  // namespace ostrel::viewer::test

QTEST_MAIN(ostrel::viewer::test::BrowserViewsTest)
#include "browser_views_test.moc"

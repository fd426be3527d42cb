// The template renderer plugin, created by its identifier as the viewer creates it.

#include "platform/activation/activation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace ostrel {
namespace {

using test_support::TempDir;

// The build's own plugin folder, taken from a macro set at compile time. SetUp passes it as the
// one entry of the plugin search path.
const std::string kBuiltPlugins = std::string(OSTREL_BINARY_DIR) + "/lib/ostrel/plugins";
// Ends in a slash because the tests append "xslt/" or "samples/" to it directly; the same holds
// for kRendered and its page names.
const std::string kAlbum = std::string(OSTREL_FIXTURES_DIR) + "/fts-album-5.23.0/";
const std::string kRendered = std::string(OSTREL_FIXTURES_DIR) + "/rendered/";

using ostrel::testing::readAll;

// lstat does not follow links, so a link whose target is gone still counts as existing. Any
// failure of the call counts as absent.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A listening socket on the loopback interface: whether anything connected to it tells whether
// a render reached for the network. A connection to it completes in the kernel, so it is
// pending as soon as the connecting call returns.
class Listener {
public:
  // Sets m_port only when every step has succeeded; otherwise it stays 0, which a test has to
  // check before it relies on reached().
  Listener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind lets the kernel pick a free port. Test runs side by side
    // then do not compete for a fixed number.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The order matters: the port is known only after bind, and getsockname reads it back into the
    // same address. The size is passed by pointer there because that call also writes the length
    // it used.
    if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::listen(m_fd, 8) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      m_port = ntohs(address.sin_port);
    }
  }
  ~Listener() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // A copy would close the same descriptor a second time in its destructor.
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const { return m_port; }
  // Uses the numeric loopback address, so no name lookup comes before the connection. With port
  // 40000 and the name x.xml the result ends in ":40000/x.xml".
  std::string url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name;
  }
  // A listening socket polls as readable while a connection waits to be accepted, and the timeout
  // of 0 makes this a check without waiting. Nothing here accepts, so a connection made in one
  // case stays queued and would be reported in the following cases too. With m_fd at -1 poll skips
  // the entry and the answer is false.
  bool reached() const {
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

private:
  // -1 until a socket is open, so the destructor closes nothing if socket() failed.
  int m_fd = -1;
  int m_port = 0;
};

// The values the expected pages are built from: a name with non-ASCII letters and an escaped
// ampersand, which must come out escaped again in HTML, and two items to show repetition.
const char* kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Decl><Name>Мука &amp; соль</Name><Item>1</Item><Item>2</Item></Decl>\n";

// A stylesheet: extra attributes on its element, first its imports.
std::string stylesheet(const std::string& body, const std::string& extra = "",
                       const std::string& first = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"" +
         extra + ">\n" + first + "<xsl:output method=\"html\" encoding=\"UTF-8\"/>\n" + body +
         "</xsl:stylesheet>\n";
}

// The text with the document type put after its declaration.
std::string withDoctype(const std::string& doctype, const std::string& text) {
  std::size_t end = text.find('\n') + 1;
  return text.substr(0, end) + doctype + "\n" + text.substr(end);
}

// A templates folder, a work folder with the document and the page, and a folder beside them
// that the render must not reach.
class RenderPlugin : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come before createObject, which looks the identifier up among the plugins found
    // there.
    activation::setPluginSearchPath(std::vector<std::string>{kBuiltPlugins});
    activation::ActivationError error;
    m_renderer = activation::createObject("HtmlTemplateX.Render", error);
    ASSERT_NE(m_renderer, nullptr) << error.description;
    // The plugin is called through a table of function pointers, so the entry is checked once here
    // before the tests call it. A failed ASSERT in SetUp skips the test body, while TearDown still
    // runs.
    ASSERT_NE(m_renderer->api().render_file, nullptr);
    m_dir.folder("templates");
    m_dir.folder("work");
    // Lies in a sibling of the templates and work folders, so a template can name it both by its
    // full path and as ../outside/secret.xml.
    m_secret = m_dir.write("outside/secret.xml", "<Secret>СЕКРЕТ</Secret>");
    m_document = m_dir.write("work/Decl.xml", kDocument);
    m_page = m_dir.pathOf("work/Decl.html");
  }
  // The search path is set through a free function and not on the fixture's own object, so it is
  // undone here for whatever runs next in the process. m_renderer is still alive at this point; it
  // goes with the fixture's members afterwards.
  void TearDown() override { activation::setPluginSearchPath(std::nullopt); }

  // Each call writes the same file, so a later case replaces the template of the one before, and
  // the path can be worked out with pathOf before anything is written.
  std::string templateFile(const std::string& text) const {
    return m_dir.write("templates/Decl.html", text);
  }
  // renderFile of the template and the document into the page.
  int render(const std::string& templatePath, const std::string& documentPath) {
    // Cleared first, so that a description left by an earlier case cannot pass for the result of
    // this one. The return value is the plugin's own: the tests expect 1 for a rendered page and 0
    // for a refusal.
    m_error = OstrelCallError{};
    return m_renderer->api().render_file(templatePath.c_str(), documentPath.c_str(), m_page.c_str(),
                                         &m_error);
  }

  // Declared before m_renderer, so it is destroyed after it: the folder object outlives the plugin
  // object that worked in it.
  TempDir m_dir{"ostrel-render"};
  std::unique_ptr<activation::PluginObject> m_renderer;
  std::string m_secret;
  std::string m_document;
  std::string m_page;
  OstrelCallError m_error{};
};

// A full stylesheet and a page in the literal result element form give the exact HTML.
TEST_F(RenderPlugin, RendersStylesheetsAndLiteralPages) {
  struct Case {
    const char* name;
    std::string templateText;
    std::string page;
  } cases[] = {
      {"stylesheet",
       stylesheet("<xsl:template match=\"/\"><html><head><title>Декларация</title>"
                  "<link rel=\"stylesheet\" type=\"text/css\" href=\"TEMPLATES.CSS\"/></head>"
                  "<body><h1><xsl:value-of select=\"Decl/Name\"/></h1><ul>"
                  "<xsl:apply-templates select=\"Decl/Item\"/></ul></body></html>"
                  "</xsl:template>\n"
                  "<xsl:template match=\"Item\"><li><xsl:value-of select=\".\"/></li>"
                  "</xsl:template>\n"),
       "<html>\n<head>\n"
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
       "<title>Декларация</title>\n"
       "<link rel=\"stylesheet\" type=\"text/css\" href=\"TEMPLATES.CSS\">\n"
       "</head>\n<body>\n<h1>Мука &amp; соль</h1>\n<ul>\n<li>1</li>\n<li>2</li>\n</ul>\n"
       "</body>\n</html>\n"},
      {"literal page",
       "<!DOCTYPE html [<!ENTITY nbsp \"&#160;\">]>\n"
       "<html xsl:version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
       "<head><title>Груз</title></head><body><p>Груз:&nbsp;<xsl:value-of select=\"/Decl/Name\"/>"
       "</p><xsl:for-each select=\"/Decl/Item\"><br/><xsl:value-of select=\".\"/></xsl:for-each>"
       "</body></html>\n",
       "<html>\n<head>\n"
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"
       "<title>Груз</title>\n</head>\n"
       "<body>\n<p>Груз:\u00A0Мука &amp; соль</p>\n<br>1<br>2</body>\n</html>\n"},
      {"extension functions",
       stylesheet("<xsl:template match=\"/\"><xsl:variable name=\"v\"><i>x</i><i>y</i>"
                  "</xsl:variable><html><body><xsl:value-of "
                  "select=\"count(exsl:node-set($v)/i)\"/></body></html></xsl:template>\n",
                  " xmlns:exsl=\"http://exslt.org/common\" exclude-result-prefixes=\"exsl\""),
       "<html><body>2</body></html>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The description is streamed only when the comparison fails, by which time render has filled
    // it in.
    EXPECT_EQ(render(templateFile(c.templateText), m_document), 1) << m_error.description;
    // Compared byte for byte. The Content-Type meta line is in none of the templates: it is added
    // on HTML output to pages that have a head, so the third case, with a body only, gets none.
    // The nbsp entity comes out as the character U+00A0, not as a reference.
    EXPECT_EQ(readAll(m_page), c.page);
  }
}

// The album's print forms render its samples exactly as the reference pages show them.
TEST_F(RenderPlugin, RendersTheAlbumPrintForms) {
  struct Case {
    const char* form;
    const char* sample;
    const char* expected;
  } cases[] = {
      {"1006107E_ESADout_CU.xslt", "ESADout_CU_sample.xml", "ESADout_CU_sample.html"},
      {"1006003E_Inventory.xslt", "Inventory_sample.xml", "Inventory_sample.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // The form is used in place, from the album's own folder, while the document comes from
    // another; the fixture's templates folder plays no part here.
    EXPECT_EQ(render(kAlbum + "xslt/" + c.form, kAlbum + "samples/" + c.sample), 1)
        << m_error.description;
    std::string page = readAll(m_page);
    EXPECT_EQ(page, readAll(kRendered + c.expected));
  }
}

// What xsltproc --nonet prints for the stylesheet and the document; nullopt without xsltproc.
std::optional<std::string> xsltproc(const std::string& stylesheetPath,
                                    const std::string& documentPath) {
  if (std::system("command -v xsltproc >/dev/null 2>&1") != 0) return std::nullopt;
  const std::string command =
      "xsltproc --nonet '" + stylesheetPath + "' '" + documentPath + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The declaration sample grown to the number of goods items by copying its first one.
std::string declarationOfGoods(int goods) {
  std::string sample = readAll(kAlbum + "samples/ESADout_CU_sample.xml");
  const std::size_t begin = sample.find("<ESADout_CUGoods>");
  const std::size_t end = sample.find("</ESADout_CUGoods>", begin);
  if (begin == std::string::npos || end == std::string::npos) return sample;
  const std::size_t after = end + std::strlen("</ESADout_CUGoods>");
  const std::string item = sample.substr(begin, after - begin);
  std::string items;
  for (int i = 0; i < goods; ++i) items += item;
  return sample.substr(0, begin) + items + sample.substr(after);
}

// The album's declaration form gives xsltproc's page for declarations of many goods items,
// whose expressions the renderer rewrites (xsltproc runs the form as the album ships it).
TEST_F(RenderPlugin, RendersGrownDeclarationsAsXsltproc) {
  const std::string form = kAlbum + "xslt/1006107E_ESADout_CU.xslt";
  for (int goods : {1, 4, 10, 100}) {
    SCOPED_TRACE(goods);
    const std::string document =
        m_dir.write("work/goods_" + std::to_string(goods) + ".xml", declarationOfGoods(goods));
    const std::optional<std::string> expected = xsltproc(form, document);
    if (!expected) GTEST_SKIP() << "xsltproc is not installed";
    ASSERT_EQ(render(form, document), 1) << m_error.description;
    EXPECT_EQ(readAll(m_page), *expected);
  }
}

// Each form of expression that the renderer rewrites gives what xsltproc gives for the
// stylesheet as written, at the edges of its rule: no grandparent, the root as context, nodes
// of one name under several parents, a name compared with a fragment, a boolean or a node-set,
// a loop whose body asks for its position, and a stylesheet that reads another document.
TEST_F(RenderPlugin, RewrittenExpressionsGiveXsltprocsResult) {
  const char* document =
      "<r xmlns:a=\"urn:a\"><g><Q>1</Q><Q>2</Q><x><Q>3</Q><e/></x></g><g><Q>4</Q><a:Q>5</a:Q>"
      "<e>t</e><Q>6</Q></g></r>";
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"grandparent's descendants",
       "<xsl:for-each select=\"//node()\"><xsl:value-of select=\"count(..//..//Q)\"/>,"
       "<xsl:value-of select=\"count(..//..//Q/..)\"/>;</xsl:for-each>"},
      {"parent's descendants",
       "<xsl:for-each select=\"/ | //node()\"><xsl:value-of select=\"count(..//Q)\"/>"
       "<xsl:value-of select=\"..//Q\"/>,<xsl:if test=\"..//Q = '4'\">4</xsl:if>;"
       "</xsl:for-each>"},
      {"absolute paths",
       "<xsl:for-each select=\"//e\"><xsl:value-of select=\"count(//Q) + count(/r/g[2]/Q)\"/>"
       "<xsl:value-of select=\"//g[last()]/Q[position() = last()]\"/>"
       "<xsl:for-each select=\"//Q[. &gt; 1]/following-sibling::*\"><xsl:value-of "
       "select=\"name()\"/></xsl:for-each>;</xsl:for-each>"},
      {"one name under several parents",
       "<xsl:for-each select=\"//g\"><xsl:variable name=\"k\" select=\"position()\"/>"
       "<xsl:value-of select=\"//Q[position() = $k]\"/>|<xsl:value-of "
       "select=\"count(//Q[position() &gt;= $k])\"/>|<xsl:value-of select=\"//g[$k]/e\"/>;"
       "</xsl:for-each>"},
      {"preceding siblings of a name",
       "<xsl:for-each select=\"//*\"><xsl:variable name=\"n\"><xsl:value-of "
       "select=\"name()\"/></xsl:variable><xsl:variable name=\"b\" select=\"true()\"/>"
       "<xsl:variable name=\"s\" select=\"../*\"/><xsl:value-of "
       "select=\"count(node()/parent::*/preceding-sibling::*[name()=$n])\"/>,<xsl:value-of "
       "select=\"count(node()/parent::*/preceding-sibling::*[name()=$b])\"/>,<xsl:value-of "
       "select=\"count(../*/preceding-sibling::*[name()=$n])\"/>,<xsl:value-of "
       "select=\"count(preceding-sibling::*[name()=$s])\"/>;</xsl:for-each>"},
      {"positions of a node-set",
       "<xsl:variable name=\"all\" select=\"//Q\"/><xsl:variable name=\"two\" select=\"2\"/>"
       "<xsl:variable name=\"half\" select=\"1.5\"/><xsl:variable name=\"text\" "
       "select=\"'3'\"/><xsl:variable name=\"yes\" select=\"true()\"/><xsl:variable "
       "name=\"es\" select=\"//e\"/><xsl:variable name=\"none\" select=\"/nothing\"/>"
       "<xsl:for-each select=\"$all[position() = $two]\">a<xsl:value-of "
       "select=\".\"/></xsl:for-each>"
       "<xsl:for-each select=\"$all[position() = $two + 1][1]\">b<xsl:value-of "
       "select=\".\"/></xsl:for-each><xsl:value-of select=\"count($all[position() = $half])\"/>"
       "<xsl:value-of select=\"$all[position() = $text]\"/><xsl:value-of "
       "select=\"count($all[position() = $yes])\"/><xsl:value-of "
       "select=\"count(($all)[position() &gt;= $two and position() &lt;= $two * 2])\"/>"
       "<xsl:value-of select=\"count($all[position() &gt;= $half and position() &lt;= 9])\"/>"
       "<xsl:value-of select=\"count($all[position() &gt;= $none and position() &lt;= 9])\"/>"
       "<xsl:value-of select=\"count($all[position() = $es])\"/><xsl:value-of "
       "select=\"count($all[position() &gt;= 0 - 3 and position() &lt;= $yes + 1])\"/>"},
      {"loop filtered by position",
       "<xsl:for-each select=\"//Q\"><xsl:if test=\"position() &gt; 1 and position() &lt; "
       "last()\"><xsl:value-of select=\".\"/></xsl:if></xsl:for-each>|<xsl:for-each "
       "select=\"//Q\"><xsl:if test=\"position() mod 2 = 0\"><xsl:value-of "
       "select=\"position()\"/></xsl:if></xsl:for-each>"},
      {"another document",
       "<xsl:for-each select=\"document('')//xsl:template\"><xsl:value-of "
       "select=\"count(//Q)\"/></xsl:for-each><xsl:value-of select=\"count(//Q)\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string form = templateFile(stylesheet("<xsl:template match=\"/\"><html><body>" +
                                                     c.body + "</body></html></xsl:template>\n"));
    const std::string documentPath = m_dir.write("templates/doc.xml", document);
    const std::optional<std::string> expected = xsltproc(form, documentPath);
    if (!expected) GTEST_SKIP() << "xsltproc is not installed";
    ASSERT_EQ(render(form, documentPath), 1) << m_error.description;
    EXPECT_EQ(readAll(m_page), *expected);
  }
}

// A templates folder made from the album's folder of print forms renders the samples through
// the templates named after their root elements, as the viewer picks them.
TEST_F(RenderPlugin, RendersThroughAnImportedTemplatesFolder) {
  // Only a path at this point; the script run below is what fills the folder.
  std::string templates = m_dir.pathOf("imported");
  // Single quotes keep paths with spaces as one argument each. Only standard output is dropped, so
  // the script's error messages still reach the test log.
  std::string command = "bash '" + std::string(OSTREL_SOURCE_DIR) +
                        "/scripts/import-templates.sh' '" + kAlbum + "xslt' '" + templates +
                        "' >/dev/null";
  // An ASSERT, because everything below reads what the script has produced. The result is 0 only
  // if the shell ran and the script ended with status 0.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The import changes the name alone: 1006107E_ESADout_CU.xslt loses its prefix and becomes
  // ESADout_CU.html with the same contents.
  EXPECT_EQ(readAll(templates + "/ESADout_CU.html"),
            readAll(kAlbum + "xslt/1006107E_ESADout_CU.xslt"));
  EXPECT_TRUE(exists(templates + "/TEMPLATES.CSS"));
  // The root element's name leads to all three files: Inventory gives the template Inventory.html,
  // the document Inventory_sample.xml and the reference page Inventory_sample.html.
  for (const char* root : {"ESADout_CU", "Inventory"}) {
    SCOPED_TRACE(root);
    std::string sample = kAlbum + "samples/" + root + "_sample.xml";
    EXPECT_EQ(render(templates + "/" + root + ".html", sample), 1) << m_error.description;
    EXPECT_EQ(readAll(m_page), readAll(kRendered + root + "_sample.html"));
  }
}

// The examples' templates render the example documents.
TEST_F(RenderPlugin, RendersTheExampleTemplates) {
  const std::string examples = std::string(OSTREL_SOURCE_DIR) + "/examples/";
  // Chosen to give results that can be checked by hand: the sheet counts 2 and 4 must appear as a
  // total of 6, and the dates must be turned round, 2024-06-03 into 03.06.2024. The first entry
  // has no DocDate, so the template also has to cope without one. The elements are in two
  // namespaces, which the template must both match.
  std::string inventory = m_dir.write(
      "work/ExampleInventory.xml",
      "<ExampleInventory xmlns=\"urn:ostrel:example:ExampleInventory:1.0\" "
      "xmlns:exc=\"urn:ostrel:example:CommonTypes:1.0\"><exc:DocumentID>X</exc:DocumentID>"
      "<InventoryDate>2024-06-03</InventoryDate><InventDocument><DocName>Инвойс</DocName>"
      "<DocNumber>INV-0042</DocNumber><SheetCount>2</SheetCount></InventDocument>"
      "<InventDocument><DocName>Контракт</DocName><DocNumber>К-17</DocNumber>"
      "<DocDate>2024-01-15</DocDate><SheetCount>4</SheetCount></InventDocument>"
      "</ExampleInventory>");
  struct Case {
    std::string templatePath;
    std::string document;
    // Fragments that must each occur somewhere in the page. Their order and the text between them
    // are not checked, so the layout of an example can change without breaking this test.
    std::vector<std::string> shown;
  } cases[] = {
      {examples + "templates/ExampleDeclaration.html",
       examples + "documents/ExampleDeclaration_valid.xml",
       {"<title>Декларация на товары</title>",
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"TEMPLATES.CSS\">", "<td>ИМ (ввоз)</td>",
        "<td>24.05.2024</td>", "<td>101000, RU, Москва, ул. Лесная, д. 5</td>",
        "<td>Столы деревянные</td>", "<td colspan=\"5\">Всего товаров: 2</td>"}},
      {examples + "templates/ExampleInventory.html",
       inventory,
       {"<title>Опись документов</title>", "<p>от 03.06.2024</p>", "<td>15.01.2024</td>",
        "<td class=\"code\">INV-0042</td>", "<td colspan=\"5\">Всего листов: 6</td>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templatePath);
    EXPECT_EQ(render(c.templatePath, c.document), 1) << m_error.description;
    std::string page = readAll(m_page);
    for (const std::string& text : c.shown) {
      EXPECT_NE(page.find(text), std::string::npos) << text;
    }
  }
  // The rendered pages link to this file by its bare name, so it has to lie beside the example
  // templates.
  EXPECT_TRUE(exists(examples + "templates/TEMPLATES.CSS"));
}

// Hostile templates and documents: each render is refused for its reason, no page is left (an
// earlier one is removed), no file is written, nothing outside the two folders is read and
// nothing is fetched.
TEST_F(RenderPlugin, RefusesHostileTemplatesAndDocuments) {
  // Created before the cases because their templates and reasons contain its port.
  Listener listener;
  // Without a working listener reached() would be false whatever the render did, and the network
  // checks below would prove nothing.
  ASSERT_NE(listener.port(), 0);
  // A target inside the work folder, where the page itself goes: a stylesheet may not write even
  // there.
  const std::string written = m_dir.pathOf("work/written.html");
  const std::string secretUrl = "file://" + m_secret;
  // Worked out without writing the file, since the reasons below quote it. It must stay equal to
  // the path templateFile returns.
  const std::string templatePath = m_dir.pathOf("templates/Decl.html");
  const std::string hostilePath = m_dir.pathOf("work/Hostile.xml");
  const std::string notParsed = "шаблон " + templatePath + " не разобран: ";
  const std::string notApplied = "шаблон " + templatePath + " не применен: ";
  // Put around an XPath expression, show and shown make a template that prints its value. With the
  // expression "1" the template itself has nothing to refuse, so the refusal has to come from the
  // import, the include or the document under test.
  const std::string show = "<xsl:template match=\"/\"><html><body><xsl:value-of select=\"";
  const std::string shown = "\"/></body></html></xsl:template>\n";
  // Declaring the prefix as an extension is what makes exsl:document an instruction; without it
  // the element would simply be copied to the page.
  const std::string exsl =
      " xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"";
  struct Case {
    const char* name;
    std::string templateText;
    // Holds only what must match. For a file outside the folders, document() is reported with the
    // plain path, while xsl:include and entities are reported with the file URL as written.
    std::string reason;             // how the description starts
    std::string documentText = "";  // "" for the plain document
  } cases[] = {
      {"document() of a remote file",
       stylesheet(show + "document('" + listener.url("x.xml") + "')" + shown),
       "обращение к сети запрещено: " + listener.url("x.xml")},
      {"document() of a file outside the folders",
       stylesheet(show + "document('" + secretUrl + "')" + shown), "чтение запрещено: " + m_secret},
      {"document() of a relative path outside the folders",
       stylesheet(show + "document('../outside/secret.xml')" + shown),
       "чтение запрещено: " + m_secret},
      {"xsl:import of a remote stylesheet",
       stylesheet(show + "1" + shown, "", "<xsl:import href=\"" + listener.url("x.xsl") + "\"/>\n"),
       "чтение запрещено: " + listener.url("x.xsl")},
      {"xsl:include of a stylesheet outside the folders",
       stylesheet(show + "1" + shown, "", "<xsl:include href=\"" + secretUrl + "\"/>\n"),
       "чтение запрещено: " + secretUrl},
      {"external entity in the template",
       withDoctype("<!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM \"" + secretUrl + "\">]>",
                   stylesheet("<xsl:template match=\"/\"><html><body>&s;</body></html>"
                              "</xsl:template>\n")),
       "внешняя сущность запрещена: " + secretUrl},
      {"remote external entity in the template",
       withDoctype("<!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM \"" + listener.url("e") + "\">]>",
                   stylesheet("<xsl:template match=\"/\"><html><body>&s;</body></html>"
                              "</xsl:template>\n")),
       "внешняя сущность запрещена: " + listener.url("e")},
      {"external entity in the document", stylesheet(show + "/d" + shown),
       hostilePath + ": ссылки на внешние сущности запрещены",
       "<!DOCTYPE d [<!ENTITY s SYSTEM \"" + secretUrl + "\">]><d>&s;</d>"},
      {"remote parameter entity in the document", stylesheet(show + "/d" + shown),
       hostilePath + ": ссылки на внешние сущности запрещены",
       "<!DOCTYPE d [<!ENTITY % p SYSTEM \"" + listener.url("p.dtd") + "\"> %p;]><d>x</d>"},
      {"xsl:document writing a file",
       stylesheet("<xsl:template match=\"/\"><xsl:document href=\"" + written +
                  "\"><html>x</html></xsl:document><html><body>y</body></html>"
                  "</xsl:template>\n"),
       "запись запрещена: " + written},
      {"exsl:document writing a file",
       stylesheet("<xsl:template match=\"/\"><exsl:document href=\"" + written +
                      "\"><html>x</html></exsl:document><html><body>y</body></html>"
                      "</xsl:template>\n",
                  exsl),
       "запись запрещена: " + written},
      {"exsl:document writing a file in a new folder",
       stylesheet("<xsl:template match=\"/\"><exsl:document href=\"" +
                      m_dir.pathOf("work/new/written.html") +
                      "\"><html>x</html></exsl:document><html><body>y</body></html>"
                      "</xsl:template>\n",
                  exsl),
       "запись запрещена: " + m_dir.pathOf("work/new/written.html")},
      {"endless recursion",
       stylesheet("<xsl:template match=\"/\"><html><body><xsl:call-template name=\"r\"/>"
                  "</body></html></xsl:template>\n"
                  "<xsl:template name=\"r\"><i/><xsl:call-template name=\"r\"/></xsl:template>\n"),
       notApplied + "runtime error: file " + templatePath +
           " line 5 element i; xsltApplySequenceConstructor: A potential infinite template "
           "recursion was detected."},
      {"a message that ends the transformation",
       stylesheet("<xsl:template match=\"/\"><html><body><xsl:message terminate=\"yes\">нет"
                  "</xsl:message></body></html></xsl:template>\n"),
       notApplied + "нет"},
      {"an unknown function", stylesheet(show + "unknown(1)" + shown),
       notApplied + "runtime error: file " + templatePath + " line 4 element value-of"},
      {"a template that is not a stylesheet", "<html><body>просто страница</body></html>\n",
       notParsed + "compilation error: file " + templatePath +
           " line 1 element html; xsltParseStylesheetProcess : document is not a stylesheet"},
      {"a template that is not well-formed", stylesheet("<xsl:template match=\"/\"><html>\n"),
       notParsed + templatePath + ": Premature end of data in tag template line 4"},
      {"a document that is not well-formed", stylesheet(show + "1" + shown),
       "документ " + hostilePath + " не разобран: " + hostilePath +
           ": Premature end of data in tag Name line 1",
       "<Decl><Name>"},
      {"an empty result", stylesheet("<xsl:template match=\"/\"/>\n"),
       "шаблон " + templatePath + " дал пустую страницу"},
      {"a blank result",
       stylesheet("<xsl:template match=\"/\"><xsl:text> </xsl:text></xsl:template>\n"),
       "шаблон " + templatePath + " дал пустую страницу"},
  };
  // All cases share one listener and one set of folders, so the checks at the end of each pass
  // also show that the next case starts with nothing left over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The temporary stream is flushed and closed at the end of this statement, so the page is on
    // disk before the render starts. Without it the check that no page exists could not tell
    // removal from never having been written.
    std::ofstream(m_page) << "earlier page";
    // A case's own document goes to a separate file, so the plain Decl.xml stays intact for the
    // cases that use it.
    std::string document =
        c.documentText.empty() ? m_document : m_dir.write("work/Hostile.xml", c.documentText);
    EXPECT_EQ(render(templateFile(c.templateText), document), 0);
    std::string description = m_error.description;
    // Compares the start only, because the XSLT library may add more text: the reason for the
    // unknown function stops at "element value-of". A description shorter than the reason gives a
    // shorter substr and fails.
    EXPECT_EQ(description.substr(0, c.reason.size()), c.reason);
    // A refusal is told by its description alone; both numeric fields stay 0.
    EXPECT_EQ(m_error.number, 0);
    EXPECT_EQ(m_error.system_errno, 0);
    EXPECT_FALSE(exists(m_page));
    EXPECT_FALSE(exists(written));
    // The refusal must come before any parent folder is made for the output, so the folder itself
    // is checked and not just the file in it.
    EXPECT_FALSE(exists(m_dir.pathOf("work/new")));
    // Asked within the loop so that a failure carries the name of the case that connected.
    EXPECT_FALSE(listener.reached());
  }
}

// Work past the bound of XPath steps, or past the time bound, is given up: a recursion that
// doubles at each level. (The bounds are lowered through the environment; a time bound of 0 has
// passed before the transformation starts.)
TEST_F(RenderPlugin, GivesUpPastItsBounds) {
  // Each call with n above 0 makes two calls with n - 1: n = 2 gives 1 + 2 + 4 = 7 calls, and n =
  // 40 gives 2^41 - 1, far too many to finish. The nesting is only 41 calls deep, so it is the
  // amount of work that has to stop it, unlike the endless recursion above.
  std::string templatePath = templateFile(
      stylesheet("<xsl:template match=\"/\"><html><body><xsl:call-template name=\"f\">"
                 "<xsl:with-param name=\"n\" select=\"40\"/></xsl:call-template></body></html>"
                 "</xsl:template>\n"
                 "<xsl:template name=\"f\"><xsl:param name=\"n\"/><xsl:if test=\"$n &gt; 0\">"
                 "<xsl:call-template name=\"f\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
                 "</xsl:call-template><xsl:call-template name=\"f\"><xsl:with-param name=\"n\" "
                 "select=\"$n - 1\"/></xsl:call-template></xsl:if></xsl:template>\n"));
  struct Case {
    const char* variable;
    const char* value;
    // Ends with the bound in brackets, which shows that the lowered value was in force and not a
    // default.
    std::string reason;
  } cases[] = {
      {"OSTREL_RENDER_MAX_XPATH_STEPS", "100000",
       "шаблон " + templatePath + " не применен: превышено число шагов XPath (100000)"},
      {"OSTREL_RENDER_MAX_SECONDS", "0",
       "шаблон " + templatePath + " не применен: превышено время (0 с)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    // Set after SetUp has created the renderer, so the plugin must read its bounds no earlier than
    // the render call. Each variable is unset at the end of its pass, so the two bounds are tested
    // apart.
    ASSERT_EQ(::setenv(c.variable, c.value, 1), 0);
    std::ofstream(m_page) << "earlier page";
    EXPECT_EQ(render(templatePath, m_document), 0);
    EXPECT_EQ(std::string(m_error.description).substr(0, c.reason.size()), c.reason);
    EXPECT_FALSE(exists(m_page));
    ::unsetenv(c.variable);
  }
}

// The page never replaces the template or the document, and a missing file renders nothing.
TEST_F(RenderPlugin, RefusesPagesOverItsInputsAndMissingFiles) {
  // A template that is fine in itself, so that each refusal below comes from the paths given.
  std::string templatePath =
      templateFile(stylesheet("<xsl:template match=\"/\"><html>x</html></xsl:template>\n"));
  // Needed for the direct calls, because render() always passes m_page as the output.
  OstrelCallError error{};
  // The document is given as the output too.
  EXPECT_EQ(m_renderer->api().render_file(templatePath.c_str(), m_document.c_str(),
                                          m_document.c_str(), &error),
            0);
  // The refusal has to come before the output is opened or an old page removed; either would have
  // changed the document.
  EXPECT_EQ(readAll(m_document), kDocument);
  EXPECT_EQ(render(templatePath, m_dir.pathOf("work/missing.xml")), 0);
  // No earlier page is written in this test, so this shows that a failed render creates none.
  EXPECT_FALSE(exists(m_page));
  EXPECT_EQ(render(m_dir.pathOf("templates/missing.html"), m_document), 0);
  EXPECT_FALSE(exists(m_page));
  // Both inputs exist here, so the empty output path is the only ground for refusal.
  EXPECT_EQ(m_renderer->api().render_file(templatePath.c_str(), m_document.c_str(), "", &error), 0);
}

}  // namespace
}  // namespace ostrel

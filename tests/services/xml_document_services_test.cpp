#include "services/xml_document_services.h"

#include "platform/activation/activation.h"
#include "platform/ui/prompter.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ostrel {
namespace {

const std::string kBuiltPlugins = std::string(OSTREL_BINARY_DIR) + "/lib/ostrel/plugins";

using testing::readAll;

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// A fresh folder, a recording prompter and a known saver state per test.
class XmlDocumentServices : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/ostrel-xmlsvc-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    m_dir = made;
    ::mkdir((m_dir + "/plugins-none").c_str(), 0755);
    resetXmlUtilsSrvFailed();
    clearCallError();
  }
  void TearDown() override {
    activation::setPluginSearchPath(std::nullopt);
    resetXmlUtilsSrvFailed();
    std::string command = "rm -rf '" + m_dir + "'";
    if (std::system(command.c_str()) != 0) {}
  }
  void withSaver() { activation::setPluginSearchPath(std::vector<std::string>{kBuiltPlugins}); }
  void withoutSaver() { activation::setPluginSearchPath(std::vector<std::string>{noPlugins()}); }
  std::string noPlugins() const { return m_dir + "/plugins-none"; }
  std::string file(const std::string& name) const { return m_dir + "/" + name; }
  std::string creationMessage() const {
    return "Ошибка 429 при вызове функции создания объекта OstrelXMLUtils.XMLUtilsSrv: Не удается "
           "создать "
           "объект OstrelXMLUtils.XMLUtilsSrv: модуль OstrelXMLUtils.XMLUtilsSrv.so не найден в "
           "папках "
           "модулей (" +
           noPlugins() + ")";
  }

  std::string m_dir;
  ui::RecordingPrompter m_prompter;
  ui::ScopedPrompter m_scope{m_prompter};
};

// With the saver plugin the text is written by it, UTF-8 with a declaration, silently.
TEST_F(XmlDocumentServices, SavesThroughThePlugin) {
  withSaver();
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      {"plain", "<r a='1'><b></b>Жук</r>", "<r a='1'><b></b>Жук</r>"},
      {"own declaration", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<r>Жук</r>",
       "<r>Жук</r>"},
      {"byte order mark", "\xEF\xBB\xBF<r/>", "<r/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SaveXMLStringAsFile(c.text, file("a.xml"), "windows-1251"));
    EXPECT_EQ(readAll(file("a.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + c.written);
  }
  EXPECT_TRUE(m_prompter.texts().empty());
  EXPECT_FALSE(xmlUtilsSrvFailed());
}

// Without a saver the first save shows the creation message once; later saves use the DOM silently.
TEST_F(XmlDocumentServices, WithoutSaverFirstSaveShowsCreationOnce) {
  withoutSaver();
  ASSERT_TRUE(SaveXMLStringAsFile("<r>Жук</r>", file("1.xml"), "UTF-8"));
  ASSERT_EQ(m_prompter.messages().size(), 1u);
  EXPECT_EQ(m_prompter.messages()[0].text, creationMessage());
  EXPECT_EQ(m_prompter.messages()[0].icon, ui::Icon::Error);
  EXPECT_TRUE(xmlUtilsSrvFailed());
  EXPECT_EQ(readAll(file("1.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>Жук</r>\n");

  // Even with the plugin back, no further attempt is made in this process.
  withSaver();
  ASSERT_TRUE(SaveXMLStringAsFile("<r>Жук</r>", file("2.xml"), "windows-1251"));
  EXPECT_EQ(m_prompter.messages().size(), 1u);
  EXPECT_EQ(readAll(file("2.xml")),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r>\xC6\xF3\xEA</r>\n");
  std::unique_ptr<XMLUtilsSrv> saver;
  EXPECT_FALSE(GetXMLUtilsSrv(saver));
  EXPECT_EQ(saver, nullptr);
}

// A text that is not well-formed: the saver refuses, the DOM reports code and reason, no file.
TEST_F(XmlDocumentServices, MalformedTextIsReported) {
  struct Case {
    const char* name;
    bool saver;
    std::size_t messages;
  } cases[] = {{"with saver", true, 1}, {"without saver", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetXmlUtilsSrvFailed();
    m_prompter.clear();
    if (c.saver) {
      withSaver();
    } else {
      withoutSaver();
    }
    EXPECT_FALSE(SaveXMLStringAsFile("<a><b></a>", file("bad.xml"), "UTF-8"));
    EXPECT_FALSE(exists(file("bad.xml")));
    ASSERT_EQ(m_prompter.messages().size(), c.messages);
    EXPECT_EQ(m_prompter.messages().back().text,
              "Ошибка 76 при вызове функции DOMDocument.loadXML: Opening and ending tag mismatch: "
              "b line 1 and a");
    // A NUL character after the root element as well.
    resetXmlUtilsSrvFailed();
    m_prompter.clear();
    EXPECT_FALSE(SaveXMLStringAsFile(std::string_view("<r/>\0<r/>", 9), file("nul.xml"), "UTF-8"));
    EXPECT_FALSE(exists(file("nul.xml")));
    ASSERT_EQ(m_prompter.messages().size(), c.messages);
    EXPECT_EQ(m_prompter.messages().back().text,
              "Ошибка 9 при вызове функции DOMDocument.loadXML: Char 0x0 out of allowed range");
  }
}

// A save into a missing folder: the saver's error and then the DOM's are shown, false.
TEST_F(XmlDocumentServices, FailedWritesAreShown) {
  std::string path = file("missing/x.xml");
  withSaver();
  EXPECT_FALSE(SaveXMLStringAsFile("<r/>", path, "UTF-8"));
  ASSERT_EQ(m_prompter.messages().size(), 2u);
  EXPECT_EQ(m_prompter.messages()[0].text,
            "Ошибка 76 при вызове функции OstrelXMLUtils.XMLUtilsSrv.SaveXMLString: " + path +
                ": No such file or directory");
  EXPECT_EQ(m_prompter.messages()[1].text,
            "Ошибка 76 при вызове функции DOMDocument.save: Путь не найден.");
  EXPECT_TRUE(CheckCallError("unused"));
}

// SaveXMLFragment: an empty text writes nothing; otherwise folder + name + ".XML", wrapped on
// request.
TEST_F(XmlDocumentServices, SaveXMLFragmentEdges) {
  withSaver();
  std::string folder = m_dir + "/";
  EXPECT_EQ(SaveXMLFragment("", folder, "Empty", false), "");
  EXPECT_FALSE(exists(folder + "Empty.XML"));
  EXPECT_EQ(SaveXMLFragment("<a/>", folder, "DocBody_1", false), folder + "DocBody_1.XML");
  EXPECT_EQ(readAll(folder + "DocBody_1.XML"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>");
  EXPECT_EQ(SaveXMLFragment("<a/>", folder, "Wrapped", true), folder + "Wrapped.XML");
  EXPECT_EQ(readAll(folder + "Wrapped.XML"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Package>\r\n<a/>\r\n</Package>");
  // The result is the path even when nothing could be written.
  EXPECT_EQ(SaveXMLFragment("<a>", folder, "Bad", false), folder + "Bad.XML");
  EXPECT_FALSE(exists(folder + "Bad.XML"));
  EXPECT_TRUE(m_prompter.texts().size() == 1u);
}

// LoadXMLFile: a missing or malformed file is empty, with the message only when asked.
TEST_F(XmlDocumentServices, LoadXMLFileFailures) {
  {
    std::ofstream bad(file("bad.xml"));
    bad << "<a><b></a>";
    std::ofstream good(file("good.xml"));
    good << "<a>\n  <b/>\n</a>";
  }
  for (const std::string& path : {file("missing.xml"), file("bad.xml"), m_dir}) {
    for (bool show : {true, false}) {
      SCOPED_TRACE(path + (show ? " shown" : " silent"));
      m_prompter.clear();
      EXPECT_EQ(LoadXMLFile(path, show), nullptr);
      if (show) {
        ASSERT_EQ(m_prompter.messages().size(), 1u);
        EXPECT_EQ(m_prompter.messages()[0].text, "Ошибка при загрузке файла " + path);
        EXPECT_EQ(m_prompter.messages()[0].icon, ui::Icon::Error);
      } else {
        EXPECT_TRUE(m_prompter.messages().empty());
      }
    }
  }
  std::unique_ptr<xml::Document> doc = LoadXMLFile(file("good.xml"), true);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->documentElement().childCount(), 1u);
}

// AddXMLDeclaration puts the declaration first; the DOM then saves in its encoding.
TEST_F(XmlDocumentServices, AddXMLDeclarationDrivesSave) {
  xml::Document doc;
  ASSERT_TRUE(doc.loadXML("<r>Жук</r>"));
  AddXMLDeclaration(doc, "windows-1251");
  EXPECT_EQ(doc.firstChild().nodeName(), "xml");
  EXPECT_EQ(doc.firstChild().nodeValue(), " version='1.0' encoding='windows-1251'");
  ASSERT_TRUE(doc.save(file("d.xml")));
  EXPECT_EQ(readAll(file("d.xml")),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<r>\xC6\xF3\xEA</r>\n");
}

// Threads that fail to create the saver at the same moment show the message once in all.
TEST_F(XmlDocumentServices, ConcurrentFirstFailureShownOnce) {
  withoutSaver();
  std::vector<ui::RecordingPrompter> prompters(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < prompters.size(); ++i) {
    threads.emplace_back([this, i, &prompters] {
      ui::ScopedPrompter scope(prompters[i]);
      EXPECT_TRUE(SaveXMLStringAsFile("<r/>", file("t" + std::to_string(i) + ".xml"), "UTF-8"));
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  std::size_t shown = 0;
  for (const ui::RecordingPrompter& p : prompters) {
    shown += p.messages().size();
    for (const ui::Message& m : p.messages()) {
      EXPECT_EQ(m.text, creationMessage());
    }
  }
  EXPECT_EQ(shown, 1u);
}

// Call errors are per thread; ShowCallError writes a signed number.
TEST_F(XmlDocumentServices, CallErrorsPerThread) {
  setCallError(-5, "minus");
  std::thread other([] { EXPECT_TRUE(CheckCallError("other")); });
  other.join();
  EXPECT_FALSE(CheckCallError("ctx"));
  EXPECT_TRUE(CheckCallError("ctx"));
  ASSERT_EQ(m_prompter.messages().size(), 1u);
  EXPECT_EQ(m_prompter.messages()[0].text, "Ошибка -5 при вызове функции ctx: minus");
}

}  // namespace
}  // namespace ostrel

#include "driver/save_back.h"
#include "driver/mdlProgUtils.h"

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "services/xml_document_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace ostrel {
namespace {

using TempDir = ::ostrel::test_support::TempDir;

// Overwrites the node's text in place, or adds the parameter when the node has none yet. The
// assertion on a null node leaves only this helper: the failure is recorded, but the calling test
// runs on.
void setValue(clsTreeNode* node, const std::string& value) {
  ASSERT_NE(node, nullptr);
  if (Value* v = node->collParams->find("TextValue")) {
    *v = value;
  } else {
    node->addParam("TextValue", value);
  }
}

// Three ContainerDoc blocks but two members: the middle body holds two elements, so unpacking
// skips it and numbers the M2 body 2, not 3. The indentation matters, since the expected results
// are cut out of this same text.
const std::string kContainer = R"(<?xml version="1.0" encoding="UTF-8"?>
<ED_Container xmlns="urn:c" DocumentModeID="1">
  <DocumentID>id</DocumentID>
  <ContainerDoc>
    <DocBody>
      <M1 xmlns="urn:m1">
        <A>1</A>
      </M1>
    </DocBody>
  </ContainerDoc>
  <!-- not a member: two elements in its body -->
  <ContainerDoc>
    <DocBody><Note>x</Note> <Other/></DocBody>
  </ContainerDoc>
  <ContainerDoc>
    <DocBody>
      <M2 xmlns="urn:m2">
        <B>1</B>
        <C>2</C>
        <D>3</D>
      </M2>
    </DocBody>
  </ContainerDoc>
</ED_Container>
)";

// A temporary folder with a work folder in it, an engine, and the messages recorded.
struct SaveBack : ::testing::Test {
  TempDir dir;
  ui::RecordingPrompter recorder;
  // Declared after the recorder it refers to, so it is destroyed first.
  ui::ScopedPrompter scope{recorder};
  clsXMLViewer engine;
  // The closing slash is part of the value, because file names are appended to it directly.
  const std::string workDir = dir.folder("work") + "/";
};

// A container displayed with its layout, one member edited and saved: the container changes
// only there; its other member and the children that are no members stay byte for byte.
TEST_F(SaveBack, ContainerKeepsItsOtherMembers) {
  const std::string file = dir.write("container.xml", kContainer);
  // Blank text is kept so that the written file can match the original's line breaks and
  // indentation.
  std::unique_ptr<xml::Document> displayed = LoadXMLFile(file, true, xml::BlankText::Keep);
  ASSERT_TRUE(displayed);
  FileList files;
  ASSERT_EQ(UnpackContainerDoc(*displayed, workDir, files, &engine), 2);
  EXPECT_EQ(files, (FileList{workDir + "DocBody_1.XML", workDir + "DocBody_2.XML"}));
  ASSERT_TRUE(ReadXMLFiles(engine, files));
  // Items are counted from 1 and follow the order of the files read, so item 2 is the root of
  // DocBody_2.XML, the M2 element.
  clsTreeNode* second = engine.ctnXMLTree->Children.item(2).get();
  setValue(second->SelectSingleNode("B"), "9");
  // Deletion is a mark on the node; the element disappears from the file's text once the changes
  // are saved and written back.
  second->SelectSingleNode("C")->addParam("Deleted", true);
  EXPECT_TRUE(engine.SaveChanges());
  EXPECT_TRUE(writeBackDisplayedFile(*displayed, file, workDir));

  std::string expected = kContainer;
  expected.replace(expected.find("<B>1</B>"), 8, "<B>9</B>");
  // The line break and eight spaces before the element go with it, so no empty line is left where
  // it stood.
  const std::string removed = "\n        <C>2</C>";
  expected.erase(expected.find(removed), removed.size());
  EXPECT_EQ(testing::readAll(file), expected);
  // Writing a container back also clears its work copies out of the folder.
  EXPECT_TRUE(std::filesystem::is_empty(workDir));
  EXPECT_TRUE(recorder.texts().empty());
}

// The album's container, its inventory edited and one of its elements deleted: the file
// differs from the original only there.
TEST_F(SaveBack, AlbumContainerChangesOnlyWhereEdited) {
  const std::string original = testing::readAll(
      std::string(OSTREL_FIXTURES_DIR) + "/fts-album-5.23.0/samples/ED_Container_sample.xml");
  ASSERT_FALSE(original.empty());
  const std::string file = dir.write("ED_Container_sample.xml", original);
  std::unique_ptr<xml::Document> displayed = LoadXMLFile(file, true, xml::BlankText::Keep);
  ASSERT_TRUE(displayed);
  FileList files;
  ASSERT_EQ(UnpackContainerDoc(*displayed, workDir, files, &engine), 2);
  ASSERT_TRUE(ReadXMLFiles(engine, files));
  clsTreeNode* inventory = engine.ctnXMLTree->Children.item(2).get();
  ASSERT_EQ(inventory->sItem, "Inventory");
  setValue(inventory->SelectSingleNode("NumberOfInvent"), "2");
  inventory->SelectSingleNode("GTDPerson")->addParam("Deleted", true);
  EXPECT_TRUE(engine.SaveChanges());
  EXPECT_TRUE(writeBackDisplayedFile(*displayed, file, workDir));

  std::string expected = original;
  // 34 is the length of the searched element: 16 for the opening tag, 1 for the digit and 17 for
  // the closing tag.
  expected.replace(expected.find("<NumberOfInvent>1</NumberOfInvent>"), 34,
                   "<NumberOfInvent>2</NumberOfInvent>");
  const std::size_t person = expected.find("<GTDPerson>");
  // Cuts from the opening tag through the 12 characters of the closing tag. Unlike the C element
  // in the test above, no blank text before it is removed.
  expected.erase(person, expected.find("</GTDPerson>") + 12 - person);
  EXPECT_EQ(testing::readAll(file), expected);
  EXPECT_TRUE(std::filesystem::is_empty(workDir));
  EXPECT_TRUE(recorder.texts().empty());
}

// A plain document: its saved work copy replaces the file.
TEST_F(SaveBack, PlainDocumentFromItsWorkCopy) {
  const std::string original = "<R>\n  <A>1</A>\n  <B>2</B>\n</R>\n";
  const std::string file = dir.write("doc.xml", original);
  std::unique_ptr<xml::Document> displayed = LoadXMLFile(file, true, xml::BlankText::Keep);
  ASSERT_TRUE(displayed);
  // The work copy has the same name as the displayed file, which is how the write-back finds it in
  // the work folder.
  std::filesystem::copy_file(file, workDir + "doc.xml");
  ASSERT_TRUE(ReadXMLFiles(engine, {workDir + "doc.xml"}));
  setValue(engine.ctnXMLTree->Children.item(1)->SelectSingleNode("B"), "3");
  EXPECT_TRUE(engine.SaveChanges());
  // Saving reaches only the work copy; the displayed file keeps its old bytes until the
  // write-back.
  EXPECT_EQ(testing::readAll(file), original);
  EXPECT_TRUE(writeBackDisplayedFile(*displayed, file, workDir));
  EXPECT_EQ(testing::readAll(file), "<R>\n  <A>1</A>\n  <B>3</B>\n</R>\n");

  // Without its work copy nothing is written.
  std::filesystem::remove(workDir + "doc.xml");
  EXPECT_FALSE(writeBackDisplayedFile(*displayed, file, workDir));
  EXPECT_EQ(testing::readAll(file), "<R>\n  <A>1</A>\n  <B>3</B>\n</R>\n");
  EXPECT_TRUE(recorder.texts().empty());
}

// A container displayed without its blank text (its work copies without it too): the work
// copies made anew from the file before the save keep the members' own bytes, so that the file
// changes only where edited; a plain document's work copy becomes the file as it now is, and
// one whose structure changed is refused by the save.
TEST_F(SaveBack, WorkCopiesMadeAnewFromTheFile) {
  const std::string file = dir.write("container.xml", kContainer);
  std::unique_ptr<xml::Document> shown = LoadXMLFile(file, true);
  ASSERT_TRUE(shown);
  FileList files;
  ASSERT_EQ(UnpackContainerDoc(*shown, workDir, files, &engine), 2);
  ASSERT_TRUE(ReadXMLFiles(engine, files));
  setValue(engine.ctnXMLTree->Children.item(2)->SelectSingleNode("D"), "4");
  // The container is loaded a second time, now with its blank text, because the work copies read
  // by the engine were made without it. The edit to D is held in the engine's tree, so it outlasts
  // the replacement of those copies.
  std::unique_ptr<xml::Document> displayed = LoadXMLFile(file, true, xml::BlankText::Keep);
  ASSERT_TRUE(displayed);
  ASSERT_TRUE(refreshWorkCopies(*displayed, file, workDir));
  // The copy has the container's own indentation, eight spaces before A and six before the closing
  // tag, between an added XML declaration and a final line break.
  EXPECT_EQ(testing::readAll(workDir + "DocBody_1.XML"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<M1 xmlns=\"urn:m1\">\n        "
            "<A>1</A>\n      </M1>\n");
  EXPECT_TRUE(engine.SaveChanges());
  EXPECT_TRUE(writeBackDisplayedFile(*displayed, file, workDir));
  std::string expected = kContainer;
  expected.replace(expected.find("<D>3</D>"), 8, "<D>4</D>");
  EXPECT_EQ(testing::readAll(file), expected);

  clsXMLViewer plain;
  const std::string doc = dir.write("doc.xml", "<R>\n  <A>1</A>\n</R>\n");
  std::filesystem::copy_file(doc, workDir + "doc.xml");
  ASSERT_TRUE(ReadXMLFiles(plain, {workDir + "doc.xml"}));
  setValue(plain.ctnXMLTree->Children.item(1)->SelectSingleNode("A"), "2");
  const std::string inserted = "<R>\n  <A>1</A>\n  <B/>\n</R>\n";
  // The temporary stream is closed at the end of this statement, so the new text is on disk before
  // the file is loaded again.
  std::ofstream(doc, std::ios::binary | std::ios::trunc) << inserted;
  displayed = LoadXMLFile(doc, true, xml::BlankText::Keep);
  ASSERT_TRUE(displayed);
  ASSERT_TRUE(refreshWorkCopies(*displayed, doc, workDir));
  EXPECT_EQ(testing::readAll(workDir + "doc.xml"), inserted);
  // The tree read earlier has only A under R, while the refreshed copy has A and B, so the edit
  // can't be matched to the file.
  EXPECT_FALSE(plain.SaveChanges());
  // Comparing the whole list also proves that the container half of the test raised no message.
  EXPECT_EQ(recorder.texts(), std::vector<std::string>({"Ошибка сохранения: ветка R не "
                                                        "соответствует файлу " +
                                                        workDir + "doc.xml"}));
  // A refused save leaves the work copy as it was.
  EXPECT_EQ(testing::readAll(workDir + "doc.xml"), inserted);
}

// A file changed on disk since it was displayed is written over only when the user agrees.
TEST(MayOverwrite, ChangedOnDiskAsksFirst) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  };
  const Case cases[] = {
      {"another size", [](const std::string& path) { std::ofstream(path) << "<R><A/></R>"; }},
      {"another modification time",
       [](const std::string& path) {
         // Moves the time back and leaves the size alone, so an older file counts as changed just
         // as a newer one would.
         fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
       }},
      {"removed", [](const std::string& path) { fs::remove(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ui::RecordingPrompter recorder;
    ui::ScopedPrompter scope(recorder);
    const std::string file = dir.write("doc.xml", "<R/>");
    const FileStamp displayed = fileStamp(file);
    ASSERT_TRUE(displayed.present);
    // While size and time still match the stamp, the answer is yes without a question.
    EXPECT_TRUE(mayOverwrite(file, displayed));
    EXPECT_TRUE(recorder.messages().empty());

    c.change(file);
    recorder.script(ui::Answer::No);
    EXPECT_FALSE(mayOverwrite(file, displayed));
    recorder.script(ui::Answer::Yes);
    // The same stamp is passed again, so the earlier No settles nothing and the question is put a
    // second time.
    EXPECT_TRUE(mayOverwrite(file, displayed));
    // Two messages for two calls: one question each. The assertion must stop the test here, since
    // the next line indexes the list.
    ASSERT_EQ(recorder.messages().size(), 2u);
    const ui::Message& question = recorder.messages()[0];
    EXPECT_EQ(question.text,
              "Файл " + file + " был изменён после открытия. Записать изменения поверх него ?");
    EXPECT_EQ(question.icon, ui::Icon::Question);
    EXPECT_EQ(question.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(question.defaultAnswer, ui::Answer::No);
  }
}

}  // namespace
}  // namespace ostrel

// The check results window over the checked examples of the repository: one declaration with
// errors and one without.

#include "viewer/qt/XMLCheckResultsForm.h"

#include "engine/clsXMLViewer.h"
#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "viewer/check_results_text.h"
#include "viewer/qt/check_results_model.h"
#include "viewer/qt/tree_list_views.h"

#include "engine/clsTreeNode.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>

namespace ostrel::viewer {

namespace {

const std::string kExamples = std::string(OSTREL_SOURCE_DIR) + "/examples/";

using testing::readAll;

}  // namespace

class CheckResultsFormTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    ui::setProcessPrompter(&m_prompter);
    m_engine.sSchemesDir = kExamples + "schemes/";
    QVERIFY(m_engine.ReadXSD(m_engine.ctnXSDTree, "ExampleDeclaration", true));
    QVERIFY(m_engine.ReadXML(kExamples + "documents/ExampleDeclaration_errors.xml"));
    QVERIFY(m_engine.ReadXML(kExamples + "documents/ExampleDeclaration_valid.xml"));
    QVERIFY(m_engine.checkResults().size() >= 3);
    QCOMPARE(m_engine.checkResults().front().order, 1);
    QCOMPARE(m_engine.checkResults().back().order, -1);
  }
  void cleanupTestCase() { ui::setProcessPrompter(nullptr); }
  void init() {
    m_prompter.clear();
    m_form = std::make_unique<XMLCheckResultsForm>(m_engine, "/data/in/decl.xml");
    m_form->show();
  }
  void cleanup() { m_form.reset(); }

  // Caption, controls, column captions and the cells of the first and last rows.
  void layoutAndCells() {
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Результаты проверки файла /data/in/decl.xml"));
    QVERIFY(m_form->findChild<QTableView*>(QStringLiteral("GridResults")));
    QVERIFY(m_form->findChild<QPlainTextEdit*>(QStringLiteral("txtError")));
    auto* toFile = m_form->findChild<QPushButton*>(QStringLiteral("cmdToFile"));
    QVERIFY(toFile);
    QCOMPARE(toFile->text(), QStringLiteral("Записать результаты в файл"));
    QCOMPARE(m_form->findChild<QPushButton*>(QStringLiteral("cmdClose"))->text(),
             QStringLiteral("Закрыть"));

    CheckResultsModel& model = *m_form->model();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), 8);
    QCOMPARE(model.rowCount(), static_cast<int>(m_engine.checkResults().size()));
    const QStringList captions = {" Индекс по ctnTree", "Документ", " ",
                                  "Ошибка/сообщение",   "Элемент",  "Узел",
                                  "Описание",           " "};
    for (int c = 0; c < 8; ++c)
      QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), captions[c]);

    const CheckResultRow& first = m_engine.checkResults().front();
    QCOMPARE(model.cellText(0, 0), QString::number(first.index));
    QCOMPARE(model.cellText(0, 2), QStringLiteral("!"));
    QCOMPARE(model.cellText(0, 6), QString::fromStdString(first.dsc));
    QCOMPARE(model.cellText(0, 7), QStringLiteral("Показать"));
    const QModelIndex mark = model.index(0, 2);
    QCOMPARE(mark.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    const QFont font = mark.data(Qt::FontRole).value<QFont>();
    QVERIFY(font.bold());
    QCOMPARE(font.pointSize(), 12);
    const int last = model.rowCount() - 1;
    QCOMPARE(model.cellText(last, 2), QString());
    QVERIFY(!model.index(last, 2).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.cellText(last + 1, 0), QString());
  }

  // The description box follows the current row, with its line breaks.
  void descriptionFollowsTheRow() {
    QTableView& grid = *m_form->grid();
    QString expected = QString::fromStdString(m_engine.checkResults().front().dsc);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(m_form->description()->toPlainText(), expected);
    QTest::keyClick(&grid, Qt::Key_Down);
    expected = QString::fromStdString(m_engine.checkResults()[1].dsc);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(m_form->description()->toPlainText(), expected);
  }

  // Enter goes to the current row's element, also from another control; Shift+Enter does not;
  // a document-level row's empty mark cell does nothing on a double click; the row's button
  // cell goes there; a maximised window comes back to its normal size.
  void goingToTheElement() {
    QSignalSpy go(m_form.get(), &XMLCheckResultsForm::goToElement);
    QTableView& grid = *m_form->grid();
    const auto& rows = m_engine.checkResults();

    QTest::keyClick(&grid, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(go.count(), 0);
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(go.count(), 1);
    QCOMPARE(go.last().at(0).toInt(), rows.front().index);
    QTest::keyClick(m_form->description(), Qt::Key_Enter);
    QCOMPARE(go.count(), 2);

    const int last = static_cast<int>(rows.size()) - 1;
    const QModelIndex emptyMark = m_form->model()->index(last, 2);
    grid.scrollTo(emptyMark);
    const QPoint markPoint = grid.visualRect(emptyMark).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, markPoint);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, markPoint);
    QCOMPARE(grid.currentIndex(), emptyMark);
    QCOMPARE(go.count(), 2);

    m_form->showMaximized();
    QTRY_VERIFY(m_form->isMaximized());
    const QModelIndex button = m_form->model()->index(1, 7);
    grid.scrollTo(button);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(button).center());
    QCOMPARE(go.count(), 3);
    QCOMPARE(go.last().at(0).toInt(), rows[1].index);
    QTRY_VERIFY(!m_form->isMaximized());
  }

  // Wired to the tree and list: an error row of a value selects its group in the tree, lists the
  // group and selects the value's row, with its message in the strip.
  void theViewerShowsTheRowsElement() {
    QWidget window;
    TreeListViews views(m_engine, &window);
    views.FillTree();
    connect(m_form.get(), &XMLCheckResultsForm::goToElement, &views,
            &TreeListViews::displayElement);
    QTest::keyClick(m_form->grid(), Qt::Key_Return);  // row 0: the date of the first document

    const CheckResultRow& first = m_engine.checkResults().front();
    clsTreeNode* date = m_engine.ctnXMLTree->SearchByIndex(first.index);
    QVERIFY(date);
    QCOMPARE(QString::fromStdString(date->sItem), QStringLiteral("DeclarationDate"));
    QCOMPARE(views.treeModel().nodeAt(views.tree()->currentIndex()), date->Parent);
    const QModelIndex row = views.list()->currentIndex();
    QCOMPARE(views.listModel().nodeAt(row.row()), date);
    QVERIFY(views.list()->selectionModel()->isRowSelected(row.row()));
    QCOMPARE(views.checkStrip()->nodeCheckResultText(),
             QString::fromStdString(date->param("CheckNodeResult_Str")
                                        ? std::get<std::string>(*date->param("CheckNodeResult_Str"))
                                        : std::string("?")));
    QVERIFY(
        views.checkStrip()->nodeCheckResultText().contains(QStringLiteral("Недопустимая дата")));
  }

  // The strip over the checked examples: "Обнаружены ошибки." in red, the buttons on, and ">>"
  // from a row without error shows the first marked element in tree order: here the first
  // document's root itself, listed with no row selected.
  void summaryAndFirstErrorOfTheExamples() {
    QWidget window;
    TreeListViews views(m_engine, &window);
    views.FillTree();
    views.ShowCheckSummary();
    CheckStrip& strip = *views.checkStrip();
    QCOMPARE(strip.summaryText(), QStringLiteral("Обнаружены ошибки."));
    QVERIFY(strip.summaryLink()->styleSheet().contains(QStringLiteral("color: #ff0000")));
    QVERIFY(strip.nextButton()->isEnabled());
    QCOMPARE(strip.nodeCheckResultText(), QString());  // row 1: the document identifier
    QTest::mouseClick(strip.nextButton(), Qt::LeftButton);
    clsTreeNode* root = views.treeModel().nodeOfNumber(1);
    QCOMPARE(views.treeModel().nodeAt(views.tree()->currentIndex()), root);
    QVERIFY(!views.list()->selectionModel()->hasSelection());
    QVERIFY(strip.nodeCheckResultText().contains(QStringLiteral("Примечание")));
  }

  // The results file: the chosen folder + XMLCheckResults.txt, an older file replaced, the
  // table in Windows-1251 with CR LF, and the message naming the file.
  void writingTheFile() {
    test_support::TempDir dir("viewer-results");
    const std::string path = dir.pathOf("XMLCheckResults.txt");
    std::ofstream(path) << std::string(100000, 'x');
    std::string asked;
    std::string askedStart;
    m_form->setFolderChooser([&](const std::string& prompt, const std::string& start) {
      asked = prompt;
      askedStart = start;
      return dir.path();
    });
    QTest::mouseClick(m_form->findChild<QPushButton*>(QStringLiteral("cmdToFile")), Qt::LeftButton);
    QCOMPARE(asked, std::string("Выберите каталог для записи файла"));
    QVERIFY(!askedStart.empty() && askedStart.back() == '/');

    const std::string bytes = readAll(path);
    QCOMPARE(bytes, text::toWindows1251(checkResultsFileText(m_engine.checkResults())));
    // The first caption, in Windows-1251: "ExampleDeclaration" CR LF "Декларация ..."
    QVERIFY(bytes.starts_with(std::string("ExampleDeclaration\r\n\xC4\xE5\xEA\xEB\xE0\xF0")));
    // Both documents have the same caption: it heads their rows once.
    QCOMPARE(bytes.find("ExampleDeclaration\r\n", 1), std::string::npos);
    QVERIFY(bytes.ends_with("\r\n"));
    QCOMPARE(m_prompter.texts(),
             std::vector<std::string>{"Результаты проверки сохранены в файл " + path});
    QCOMPARE(m_prompter.messages().front().icon, ui::Icon::Information);
  }

  // Without a chosen folder nothing is written and nothing said.
  void cancelledChoiceWritesNothing() {
    m_form->setFolderChooser([](const std::string&, const std::string&) { return std::string(); });
    QCOMPARE(m_form->writeResultsToFile(), std::string());
    QVERIFY(m_prompter.messages().empty());
  }

  // A folder that cannot take the file: the error message names the file; nothing else is said.
  void unwritableFolderIsReported() {
    test_support::TempDir dir("viewer-results");
    const std::string missing = dir.pathOf("gone");
    m_form->setFolderChooser([&](const std::string&, const std::string&) { return missing; });
    QCOMPARE(m_form->writeResultsToFile(), std::string());
    QCOMPARE(m_prompter.messages().size(), std::size_t{1});
    const ui::Message& message = m_prompter.messages().front();
    QCOMPARE(message.icon, ui::Icon::Error);
    const std::string expected = "при записи файла " + missing + "/XMLCheckResults.txt:";
    QVERIFY2(
        message.text.starts_with("Ошибка ") && message.text.find(expected) != std::string::npos,
        message.text.c_str());
  }

  // Esc closes the window.
  void escapeCloses() {
    QVERIFY(m_form->isVisible());
    QTest::keyClick(m_form->grid(), Qt::Key_Escape);
    QTRY_VERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), static_cast<int>(QDialog::Rejected));
  }

private:
  clsXMLViewer m_engine;
  ui::RecordingPrompter m_prompter;
  std::unique_ptr<XMLCheckResultsForm> m_form;
};

}  // namespace ostrel::viewer

QTEST_MAIN(ostrel::viewer::CheckResultsFormTest)
#include "check_results_form_test.moc"

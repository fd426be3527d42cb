// The search window over a viewer window on the offscreen platform: its controls, both areas,
// found mode, the following hits, the end and the restart at the top, the heights, the keys and
// the toolbar's command.

#include "viewer/qt/XMLSearchForm.h"

#include "tests/viewer/tab_stops.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/qt/tree_list_views.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

namespace ostrel::viewer::test {

class SearchFormTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<ViewerHarness> m_viewer;
  std::unique_ptr<XMLSearchForm> m_search;

  template <typename T>
  T* control(const char* name) const {
    return m_search->findChild<T*>(QLatin1String(name));
  }
  QPushButton* findButton() const { return control<QPushButton>("cmdFind"); }
  QString foundAt() const { return control<QPlainTextEdit>("txtFoundAt")->toPlainText(); }
  // The caption of the tree's selected node and of the node the list shows.
  QString selectedNode() const {
    return m_viewer->form->views().tree()->currentIndex().data().toString();
  }
  QString listedNode() const {
    ElementListModel& list = m_viewer->form->views().listModel();
    return m_viewer->form->views()
        .treeModel()
        .TreeNodeByIndex(list.tag().toInt())
        .data()
        .toString();
  }
  std::vector<std::string> messages() const { return m_viewer->recorder.texts(); }

  // The viewer window over a copy of the valid declaration.
  void openViewer() {
    m_viewer = std::make_unique<ViewerHarness>();
    const std::string file = m_viewer->folder("docs") + "a.xml";
    std::filesystem::copy_file(ViewerHarness::kExamples + "documents/ExampleDeclaration_valid.xml",
                               file);
    QVERIFY(m_viewer->open(file));
  }
  // The search window over it, shown and loaded.
  void openSearch() {
    openViewer();
    m_search = std::make_unique<XMLSearchForm>(m_viewer->form.get());
    m_search->fClient = m_viewer->form.get();
    m_search->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_search.get()));
    m_viewer->recorder.clear();
  }
  // A click on an option's circle.
  static void click(QRadioButton* option) {
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(4, option->height() / 2));
  }
  // Types a text and clicks the button once.
  void find(const QString& text, int area = 0) {
    auto* line = control<QLineEdit>("txtSearch");
    if (line->text() != text) line->setText(text);
    QRadioButton* option = control<QRadioButton>(area == 0 ? "optSearch0" : "optSearch1");
    if (!option->isChecked()) click(option);
    QTest::mouseClick(findButton(), Qt::LeftButton);
  }

private slots:
  void cleanup() {
    m_search.reset();
    m_viewer.reset();
  }

  // The window's controls, texts and compact height at load; Tab walks them in reading order,
  // each with a name a screen reader says.
  void controlsAtLoad() {
    openSearch();
    QCOMPARE(m_search->windowTitle(), QStringLiteral("Поиск"));
    QVERIFY(!(m_search->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(m_search->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(control<QLabel>("lblSearch")->text(), QStringLiteral("Строка поиска"));
    QCOMPARE(control<QGroupBox>("fMode")->title(), QStringLiteral("Область поиска"));
    QCOMPARE(control<QRadioButton>("optSearch0")->text(),
             QStringLiteral("Названия узлов (элементов)"));
    QCOMPARE(control<QRadioButton>("optSearch1")->text(), QStringLiteral("Значения элементов"));
    QVERIFY(control<QRadioButton>("optSearch0")->isChecked());
    QCOMPARE(findButton()->text(), QStringLiteral("Поиск"));
    QVERIFY(findButton()->isDefault());
    QCOMPARE(control<QPushButton>("cmdExit")->text(), QStringLiteral("Закрыть"));
    QCOMPARE(control<QLabel>("lblFound")->text(), QStringLiteral("Найдено:"));
    QVERIFY(!control<QLabel>("lblFound")->isVisible());
    QVERIFY(!control<QPlainTextEdit>("txtFoundAt")->isVisible());
    QVERIFY(control<QPlainTextEdit>("txtFoundAt")->isReadOnly());
    // Compact: down to the top of txtFoundAt; with a hit: its height and a margin below it.
    auto* found = control<QPlainTextEdit>("txtFoundAt");
    QCOMPARE(m_search->height(), m_search->compactHeight());
    QCOMPARE(m_search->compactHeight(), found->y());
    QVERIFY(found->y() >= 1920 / 15);
    QCOMPARE(m_search->foundHeight(), found->y() + 705 / 15 + 90 / 15);
    QCOMPARE(found->x(), 90 / 15);
    QTRY_COMPARE(QApplication::focusWidget(), control<QWidget>("txtSearch"));

    find(QStringLiteral("товар"));
    const TabStops stops = tabStops(m_search.get());
    QCOMPARE(stops.names, QStringList({"txtSearch", "optSearch0", "optSearch1", "cmdFind",
                                       "cmdExit", "txtFoundAt"}));
    QCOMPARE(stops.spoken,
             QStringList({"Строка поиска", "Названия узлов (элементов)", "Значения элементов",
                          "Поиск далее", "Закрыть", "Найдено"}));
  }

  // Every text has the room its font needs, in both captions of the button, and no control
  // covers another.
  void noTextIsCut() {
    openSearch();
    QPushButton* button = findButton();
    for (const char* name :
         {"lblSearch", "optSearch0", "optSearch1", "cmdFind", "cmdExit", "lblFound", "txtSearch"}) {
      auto* widget = control<QWidget>(name);
      QVERIFY2(widget->width() >= widget->sizeHint().width(), name);
      QVERIFY2(widget->height() >= widget->sizeHint().height(), name);
    }
    button->setText(QStringLiteral("Поиск далее"));
    QVERIFY(button->width() >= button->sizeHint().width());
    const auto right = [](QWidget* w) { return w->x() + w->width(); };
    const auto bottom = [](QWidget* w) { return w->y() + w->height(); };
    auto* mode = control<QWidget>("fMode");
    QVERIFY(right(control<QWidget>("lblSearch")) < control<QWidget>("txtSearch")->x());
    QVERIFY(bottom(control<QWidget>("txtSearch")) < mode->y());
    QVERIFY(bottom(control<QWidget>("optSearch0")) <= control<QWidget>("optSearch1")->y());
    QVERIFY(bottom(control<QWidget>("optSearch1")) <= mode->height());
    QVERIFY(bottom(mode) < button->y());
    QVERIFY(bottom(mode) < control<QWidget>("lblFound")->y());
    QVERIFY(right(control<QWidget>("lblFound")) < button->x());
    QVERIFY(bottom(button) < control<QWidget>("txtFoundAt")->y());
    QVERIFY(bottom(control<QWidget>("lblFound")) <= control<QWidget>("txtFoundAt")->y());
  }

  // A name search in small letters finds the caption in capitals: the node is selected and
  // expanded, the list shows it, the button says "Поиск далее" and the window grows to show
  // what was found; the following clicks find the next hits, then "Строка не найдена." returns
  // the window to its compact form, and the next click starts at the top again.
  void nameSearchToTheEndAndAgain() {
    openSearch();
    find(QStringLiteral("сведения о товаре"));
    QCOMPARE(messages(), std::vector<std::string>());
    QCOMPARE(selectedNode(), QStringLiteral("Сведения о товаре"));
    QCOMPARE(listedNode(), QStringLiteral("Сведения о товаре"));
    QTreeView* tree = m_viewer->form->views().tree();
    QVERIFY(tree->isExpanded(tree->currentIndex()));
    const QModelIndex first = tree->currentIndex();
    QCOMPARE(findButton()->text(), QStringLiteral("Поиск далее"));
    QVERIFY(m_search->foundMode());
    QCOMPARE(foundAt(), QStringLiteral("Сведения о товаре"));
    QCOMPARE(control<QPlainTextEdit>("txtFoundAt")->toolTip(), QStringLiteral("Сведения о товаре"));
    QVERIFY(control<QPlainTextEdit>("txtFoundAt")->isVisible());
    QVERIFY(control<QLabel>("lblFound")->isVisible());
    QCOMPARE(m_search->height(), m_search->foundHeight());

    QTest::mouseClick(findButton(), Qt::LeftButton);
    QCOMPARE(selectedNode(), QStringLiteral("Сведения о товаре"));
    QVERIFY(tree->currentIndex() != first);
    QCOMPARE(tree->currentIndex().row(), first.row() + 1);

    QTest::mouseClick(findButton(), Qt::LeftButton);
    QCOMPARE(messages(), std::vector<std::string>({"Строка не найдена."}));
    QCOMPARE(m_viewer->recorder.messages().back().icon, ui::Icon::Information);
    QVERIFY(!m_search->foundMode());
    QCOMPARE(findButton()->text(), QStringLiteral("Поиск"));
    QCOMPARE(m_search->height(), m_search->compactHeight());
    QVERIFY(!control<QPlainTextEdit>("txtFoundAt")->isVisible());

    QTest::mouseClick(findButton(), Qt::LeftButton);
    QCOMPARE(tree->currentIndex(), first);
    QCOMPARE(findButton()->text(), QStringLiteral("Поиск далее"));
  }

  // What each search finds first, by area: through the caption, through the element's name, a
  // value with "#" for a digit, the first value for an empty text, and none.
  void firstHit_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("area");
    QTest::addColumn<QString>("found");
    QTest::newRow("name by caption") << "ИНН" << 0 << "ИНН декларанта";
    QTest::newRow("name by element name") << "grossw" << 0 << "GrossWeight (Вес брутто, кг)";
    QTest::newRow("no digit in a name") << "#" << 0 << "";
    QTest::newRow("value with a digit") << "#.5" << 1 << "Вес брутто, кг = 120.500";
    QTest::newRow("value in capitals")
        << "деревян" << 1 << "Наименование товара = СТУЛЬЯ ДЕРЕВЯННЫЕ";
    QTest::newRow("bracket list") << "[ЭИ]М" << 1
                                  << "Направление перемещения: ИМ - ввоз, ЭК - вывоз = ИМ";
    QTest::newRow("no such value") << "Ромашка-2" << 1 << "";
  }
  void firstHit() {
    QFETCH(QString, text);
    QFETCH(int, area);
    QFETCH(QString, found);
    openSearch();
    find(text, area);
    if (found.isEmpty()) {
      QCOMPARE(messages(), std::vector<std::string>({"Строка не найдена."}));
      QCOMPARE(findButton()->text(), QStringLiteral("Поиск"));
      return;
    }
    QCOMPARE(messages(), std::vector<std::string>());
    QCOMPARE(foundAt(), found);
    QVERIFY(found.contains(selectedNode()));
    QCOMPARE(m_search->foundText(), found);
  }

  // A value search never stops at an element with child elements: an empty text finds the
  // first element without children, and the hits that follow are elements without children too,
  // each brought into view.
  void valueSearchSkipsGroups() {
    openSearch();
    find(QString(), 1);
    QTreeView* tree = m_viewer->form->views().tree();
    for (int i = 0; i < 8; ++i) {
      QVERIFY(m_search->foundMode());
      QCOMPARE(tree->model()->rowCount(tree->currentIndex()), 0);
      // The hit is in view: every level above it is open.
      for (QModelIndex up = tree->currentIndex().parent(); up.isValid(); up = up.parent())
        QVERIFY(tree->isExpanded(up));
      QTest::mouseClick(findButton(), Qt::LeftButton);
    }
    QVERIFY(messages().empty());
  }

  // A new text or another area after a hit returns the button to "Поиск", the window to its
  // compact height, and the next search to the top.
  void changeRestartsAtTheTop() {
    openSearch();
    find(QStringLiteral("деревян"), 1);
    QTest::mouseClick(findButton(), Qt::LeftButton);
    QCOMPARE(foundAt(), QStringLiteral("Наименование товара = СТОЛЫ ДЕРЕВЯННЫЕ"));
    control<QLineEdit>("txtSearch")->setText(QStringLiteral("деревянн"));
    QCOMPARE(findButton()->text(), QStringLiteral("Поиск"));
    QCOMPARE(m_search->height(), m_search->compactHeight());
    QTest::mouseClick(findButton(), Qt::LeftButton);
    QCOMPARE(foundAt(), QStringLiteral("Наименование товара = СТУЛЬЯ ДЕРЕВЯННЫЕ"));

    // A click on the option already selected leaves found mode too.
    click(control<QRadioButton>("optSearch1"));
    QCOMPARE(findButton()->text(), QStringLiteral("Поиск"));
    QTest::mouseClick(findButton(), Qt::LeftButton);
    QCOMPARE(foundAt(), QStringLiteral("Наименование товара = СТУЛЬЯ ДЕРЕВЯННЫЕ"));

    click(control<QRadioButton>("optSearch0"));
    QVERIFY(!m_search->foundMode());
    QCOMPARE(findButton()->text(), QStringLiteral("Поиск"));
  }

  // A hit in the last node of the tree: the next click says "Строка не найдена.".
  void hitInTheLastNode() {
    openSearch();
    find(QStringLiteral("Поддон"), 1);
    QCOMPARE(foundAt(), QStringLiteral("Примечание = ТОВАР УПАКОВАН НА ПОДДОНАХ"));
    QTreeView* tree = m_viewer->form->views().tree();
    QCOMPARE(m_viewer->form->views().treeModel().numberOf(tree->currentIndex()),
             m_viewer->form->views().treeModel().nodeCount());
    QTest::mouseClick(findButton(), Qt::LeftButton);
    QCOMPARE(messages(), std::vector<std::string>({"Строка не найдена."}));
  }

  // In found mode a taller window gives txtFoundAt the room; the window is never narrower than
  // at load nor lower than the found height, and the buttons stay at the frame's right edge.
  void resizeInFoundMode() {
    openSearch();
    const int width = m_search->width();
    find(QStringLiteral("товар"));
    m_search->resize(width + 150, m_search->foundHeight() + 60);
    QTRY_COMPARE(m_search->height(), m_search->foundHeight() + 60);
    auto* found = control<QPlainTextEdit>("txtFoundAt");
    QCOMPARE(found->height(), m_search->height() - found->y() - 90 / 15);
    auto* mode = control<QGroupBox>("fMode");
    QCOMPARE(mode->width(), m_search->width() - 2 * mode->x());
    QCOMPARE(found->width(), mode->width());
    auto* exit = control<QPushButton>("cmdExit");
    QCOMPARE(exit->x() + exit->width(), mode->x() + mode->width());
    QCOMPARE(findButton()->x() + findButton()->width(), exit->x() - 60 / 15);
    auto* text = control<QLineEdit>("txtSearch");
    QCOMPARE(text->width(), m_search->width() - text->x() - control<QLabel>("lblSearch")->x());
    QCOMPARE(m_search->minimumWidth(), width);
    QCOMPARE(m_search->minimumHeight(), m_search->foundHeight());
  }

  // Enter in the search text searches; Escape closes the window, which lets go of the viewer.
  void enterSearchesEscapeCloses() {
    openSearch();
    auto* line = control<QLineEdit>("txtSearch");
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("inn"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(foundAt(), QStringLiteral("INN (ИНН декларанта)"));
    QTest::keyClick(line, Qt::Key_Escape);
    QVERIFY(!m_search->isVisible());
    QCOMPARE(m_search->fClient, nullptr);
  }

  // The toolbar's button and Ctrl+F open the window modally over the viewer, without the
  // viewer's topmost state meanwhile.
  void toolbarOpensTheWindow() {
    openViewer();
    QTRY_VERIFY(m_viewer->form->firstActivationDone());
    QAction* action = m_viewer->child<QToolBar>("tbTreeMode")->findChild<QAction*>("Search");
    QVERIFY(action->isEnabled());
    QCOMPARE(action->shortcut(), QKeySequence(QKeySequence::Find));
    QStringList seen;
    bool topmost = true;
    QTimer closer;
    closer.setInterval(0);
    connect(&closer, &QTimer::timeout, this, [&] {
      auto* search = qobject_cast<XMLSearchForm*>(QApplication::activeModalWidget());
      if (!search || !search->isVisible()) return;
      seen << search->windowTitle();
      topmost = m_viewer->form->isTopmost();
      QCOMPARE(search->fClient, m_viewer->form.get());
      search->findChild<QLineEdit*>("txtSearch")->setText(QStringLiteral("всего"));
      search->search();
      search->reject();
    });
    closer.start();
    action->trigger();
    QCOMPARE(seen, QStringList({"Поиск"}));
    QVERIFY(!topmost);
    QVERIFY(m_viewer->form->isTopmost());
    QCOMPARE(selectedNode(), QStringLiteral("Всего товаров"));

    QTreeView* tree = m_viewer->form->views().tree();
    tree->setCurrentIndex(m_viewer->form->views().TreeNodeByIndex(1));
    m_viewer->form->activateWindow();
    QTRY_VERIFY(m_viewer->form->isActiveWindow());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(seen, QStringList({"Поиск", "Поиск"}));
    QCOMPARE(selectedNode(), QStringLiteral("Всего товаров"));
  }
};

}  // namespace ostrel::viewer::test

QTEST_MAIN(ostrel::viewer::test::SearchFormTest)
#include "search_form_test.moc"

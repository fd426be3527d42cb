// ostrel-view's own parts: the folders of a start (given ones kept, kept ones used), the folders
// window that a start without a schema folder opens, and the Russian reasons of failed calls.

#include "apps/ostrel-view/component_link.h"
#include "apps/ostrel-view/folders_window.h"
#include "apps/ostrel-view/view_folders.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qt/qt_translations.h"
#include "services/clsRegistry.h"
#include "services/schemes_setting.h"
#include "tests/support/temp_dir.h"

#include <QAbstractButton>
#include <QDBusMessage>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace ostrel::view {

class OstrelViewTest : public QObject {
  Q_OBJECT

private:
  ui::RecordingPrompter m_recorder;
  std::unique_ptr<ui::ScopedPrompter> m_scope;

private slots:
  void initTestCase() {
    ui::installQtTranslations();
    m_scope = std::make_unique<ui::ScopedPrompter>(m_recorder);
  }

  // A folder given is used and kept; without one, the schema folder comes from the environment
  // (not kept), else from what was kept, and the templates folder from what was kept.
  void foldersOfAStart_data() {
    QTest::addColumn<QString>("schemes");
    QTest::addColumn<QString>("templates");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("expectedSchemes");
    QTest::addColumn<QString>("expectedTemplates");
    QTest::addColumn<QString>("keptSchemes");
    QTest::addColumn<QString>("keptTemplates");
    QTest::newRow("both given") << "/srv/схемы"
                                << "/srv/шаблоны/"
                                << "/env/"
                                << "/srv/схемы/"
                                << "/srv/шаблоны/"
                                << "/srv/схемы/"
                                << "/srv/шаблоны/";
    QTest::newRow("none given") << ""
                                << ""
                                << ""
                                << "/kept/schemes/"
                                << "/kept/templates/"
                                << "/kept/schemes/"
                                << "/kept/templates/";
    QTest::newRow("environment") << ""
                                 << ""
                                 << "/env"
                                 << "/env/"
                                 << "/kept/templates/"
                                 << "/kept/schemes/"
                                 << "/kept/templates/";
    QTest::newRow("templates given") << ""
                                     << "/srv/t"
                                     << ""
                                     << "/kept/schemes/"
                                     << "/srv/t/"
                                     << "/kept/schemes/"
                                     << "/srv/t/";
  }
  void foldersOfAStart() {
    QFETCH(QString, schemes);
    QFETCH(QString, templates);
    QFETCH(QString, environment);
    test_support::TempDir tmp{"ostrel-view-folders"};
    clsRegistry registry(tmp.pathOf("Ostrel/registry.json"));
    QVERIFY(saveSchemesDir("/kept/schemes/", registry));
    QVERIFY(saveTemplatesDir("/kept/templates/", registry));
    bool notKept = true;
    const Folders folders = resolveFolders(schemes, templates, environment, registry, notKept);
    QVERIFY(!notKept);
    QTEST(folders.schemesDir, "expectedSchemes");
    QTEST(folders.templatesDir, "expectedTemplates");
    QTEST(QString::fromStdString(savedSchemesDir(registry)), "keptSchemes");
    QTEST(QString::fromStdString(savedTemplatesDir(registry)), "keptTemplates");
  }

  // Without a schema folder the window says why, in Russian, and the folder chooser "Выбор
  // папки" opens over it at once; the folder chosen fills the field, and both fields come
  // back absolute with "/". Its buttons speak Russian.
  void windowWithoutSchemeFolder() {
    FoldersWindow window(Folders{QString(), QStringLiteral("/srv/шаблоны/")}, true);
    QStringList titles;
    window.setFolderChooser([&](QWidget* parent, const QString& title, const QString&) {
      titles << title + (parent == &window ? QString() : QStringLiteral(" (not over the window)"));
      return QStringLiteral("/srv/схемы");
    });
    window.show();
    QTRY_COMPARE(titles, QStringList({QStringLiteral("Выбор папки")}));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("lblReason"))->text(),
             FoldersWindow::noSchemesText());
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("txtSchemesDir"))->text(),
             QStringLiteral("/srv/схемы/"));
    const Folders folders = window.folders();
    QCOMPARE(folders.schemesDir, QStringLiteral("/srv/схемы/"));
    QCOMPARE(folders.templatesDir, QStringLiteral("/srv/шаблоны/"));
    QStringList buttons;
    for (QAbstractButton* button : window.findChild<QDialogButtonBox*>()->buttons())
      buttons << button->text();
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("OK"), QStringLiteral("Отмена")}));
  }

  // Asked for (a schema folder known), the window opens without a reason and without the
  // chooser; its "Выбрать..." button opens the chooser for the templates folder.
  void windowOnRequest() {
    FoldersWindow window(Folders{QStringLiteral("/srv/схемы/"), QString()}, false);
    QStringList starts;
    window.setFolderChooser([&](QWidget*, const QString&, const QString& start) {
      starts << start;
      return QStringLiteral("/srv/t");
    });
    window.show();
    QVERIFY(!window.findChild<QLabel*>(QStringLiteral("lblReason")));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("txtTemplatesDirChoose")),
                      Qt::LeftButton);
    QCOMPARE(starts.size(), 1);
    QCOMPARE(window.folders().templatesDir, QStringLiteral("/srv/t/"));
    QCOMPARE(window.folders().schemesDir, QStringLiteral("/srv/схемы/"));
  }

  // The reason of a failed call is Russian, the error's name in parentheses after it.
  void failureReasons_data() {
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("start timed out") << "org.freedesktop.DBus.Error.TimedOut"
                                     << "компонент не ответил";
    QTest::newRow("no reply") << "org.freedesktop.DBus.Error.NoReply"
                              << "компонент не ответил";
    QTest::newRow("cannot start") << "org.freedesktop.DBus.Error.Spawn.ChildExited"
                                  << "компонент не удалось запустить";
    QTest::newRow("busy") << "org.ostrel.IXMLViewer.Error.Busy"
                          << "компонент занят: его окно просмотра уже открыто";
    QTest::newRow("other") << "org.example.Error.Strange"
                           << "ошибка компонента";
  }
  void failureReasons() {
    QFETCH(QString, error);
    QFETCH(QString, reason);
    const QDBusMessage answer =
        QDBusMessage::createError(error, QStringLiteral("English text from the bus"));
    QCOMPARE(failureReason(answer), reason + QStringLiteral(" (") + error + QStringLiteral(")"));
  }
};

}  // namespace ostrel::view

QTEST_MAIN(ostrel::view::OstrelViewTest)
#include "ostrel_view_test.moc"

#include "dialogs/qt/caption_pictures.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <QtTest>

namespace ostrel::dialogs {

class CaptionPicturesTest : public QObject {
  Q_OBJECT

private slots:
  // The image lists find their pictures by key in any letter case.
  void imageLists() {
    QVERIFY(ImageListIcons().exists(QStringLiteral("Help")));
    QVERIFY(ImageListIcons().exists(QStringLiteral("PreviewDisk")));
    QVERIFY(!ImageListIcons().image(QStringLiteral("help")).isNull());
    // The pictures are drawn (the SVG icon engine is there).
    QVERIFY(!ImageListIcons().image(QStringLiteral("Help")).pixmap(32, 32).isNull());
    QVERIFY(ImageListMenuBitmaps().exists(QStringLiteral("RESTORE")));
    QVERIFY(!ImageListMenuBitmaps().exists(QStringLiteral("NO_SUCH")));
    QVERIFY(ImageListMenuBitmaps().image(QStringLiteral("NO_SUCH")).isNull());
  }

  void captions_data() {
    QTest::addColumn<bool>("graphical");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("pictured");
    QTest::addColumn<QString>("text");
    QTest::newRow("picture only") << true << "~Restore~" << true << "";
    QTest::newRow("picture and text") << true << "~restore~Сегодня" << true << "Сегодня";
    QTest::newRow("no picture of that name") << true << "~Nothing~x" << false << "x";
    QTest::newRow("plain caption") << true << "Сегодня" << false << "Сегодня";
    QTest::newRow("not graphical") << false << "~Restore~" << false << "~Restore~";
  }

  // A graphical button takes the picture its caption names and keeps the rest as its text;
  // a button left without text is named by its tooltip.
  void captions() {
    QFETCH(bool, graphical);
    QFETCH(QString, caption);
    QFETCH(bool, pictured);
    QFETCH(QString, text);
    QWidget form;
    auto* button = new QToolButton(&form);
    button->setText(caption);
    button->setToolTip(QStringLiteral("Сегодня"));
    if (graphical) setGraphicalStyle(*button);
    ApplyCaptionPictures(form);
    QCOMPARE(!button->icon().isNull(), pictured);
    QCOMPARE(button->text(), text);
    if (text.isEmpty()) QCOMPARE(button->accessibleName(), QStringLiteral("Сегодня"));
  }

  // A picture box by its tag, and the window icon by IconId.
  void boxesAndIcon() {
    QWidget form;
    form.setProperty(kIconIdProperty, QStringLiteral("Help"));
    auto* box = new QLabel(&form);
    box->resize(16, 16);
    box->setProperty(kTagProperty, QStringLiteral("~Restore~"));
    auto* plain = new QLabel(&form);
    plain->setProperty(kTagProperty, QStringLiteral("Restore"));
    ApplyCaptionPictures(form);
    QVERIFY(!box->pixmap().isNull());
    QVERIFY(plain->pixmap().isNull());
    QVERIFY(!form.windowIcon().isNull());
  }
};

}  // namespace ostrel::dialogs

QTEST_MAIN(ostrel::dialogs::CaptionPicturesTest)
#include "caption_pictures_test.moc"

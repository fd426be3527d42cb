/*
 * Drives LineEditField and MaskedInputFilter over real QLineEdit widgets. One slot checks the
 * position arithmetic directly. The other is data driven: QtTest calls keys once per row of
 * keys_data, and each run gets a new clipboard, edit and filter, so no row depends on another.
 */
#include "dialogs/qt/line_edit_field.h"

#include "platform/ui/clipboard.h"

#include <QLineEdit>
#include <QtTest>

namespace ostrel::dialogs {

class LineEditFieldTest : public QObject {
  Q_OBJECT

private slots:
  // Positions count characters, also beyond the 16-bit range.
  void positionsCountCharacters() {
    // The emoji takes two 16-bit units in a QString, so "b" is at unit 3 but is character 2.
    // Passing 2 on as a unit index would start inside the emoji.
    QLineEdit edit(QStringLiteral("a\U0001F600bc"));
    LineEditField field(edit);
    field.setSelection(2, 1);
    QCOMPARE(edit.selectedText(), QStringLiteral("b"));
    QCOMPARE(field.selectionStart(), 2);
    QCOMPARE(field.selectionLength(), 1);
    field.setMaxLength(0);
    QCOMPARE(field.maxLength(), 0);
    edit.setReadOnly(true);
    QVERIFY(field.isLocked());
  }

  void keys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");
    const int ctrl = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    // Values follow the column order, and the int casts match the declared column types, which
    // QtTest checks.
    QTest::newRow("digit") << "" << 0 << 0 << int(Qt::Key_7) << 0 << "7 -  " << 1;
    // The clipboard holds "12345": the 3 falls on the dash of "##-##" and is lost, giving "12-45".
    QTest::newRow("Ctrl+V pastes") << "" << 0 << 0 << int(Qt::Key_V) << ctrl << "12-45" << 0;
    QTest::newRow("Shift+Insert pastes")
        << "" << 0 << 0 << int(Qt::Key_Insert) << shift << "12-45" << 0;
    QTest::newRow("Ctrl+X does nothing")
        << "12-45" << 0 << 5 << int(Qt::Key_X) << ctrl << "12-45" << 0;
    QTest::newRow("Delete blanks a digit")
        << "12-45" << 0 << 0 << int(Qt::Key_Delete) << 0 << " 2-45" << 1;
    // From caret 3 the dash at index 2 is skipped and the digit at index 1 is blanked.
    QTest::newRow("Backspace blanks a digit")
        << "12-45" << 3 << 0 << int(Qt::Key_Backspace) << 0 << "1 -45" << 1;
    QTest::newRow("a letter is refused") << "" << 0 << 0 << int(Qt::Key_A) << 0 << "  -  " << 0;
  }

  // The keys of a line edit reach the masked input as its codes and characters.
  void keys() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, selection);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    ui::MemoryClipboard clipboard("12345");
    QLineEdit edit(text);
    new MaskedInputFilter(edit, MaskedInputFilter::Kind::Mask, QStringLiteral("##-##"), clipboard);
    edit.show();
    LineEditField(edit).setSelection(caret, selection);
    QTest::keyClick(&edit, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(edit.text(), expected);
    QCOMPARE(LineEditField(edit).selectionStart(), expectedCaret);
  }
};

}  // namespace ostrel::dialogs

QTEST_MAIN(ostrel::dialogs::LineEditFieldTest)
#include "line_edit_field_test.moc"

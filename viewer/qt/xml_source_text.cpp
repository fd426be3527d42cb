#include "viewer/qt/xml_source_text.h"

#include "viewer/qt/xml_source_page_p.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <utility>

namespace ostrel::viewer {

XmlSourceText::XmlSourceText(const QString& objectName, const QString& accessibleName,
                             QWidget* parent)
    : QPlainTextEdit(parent) {
  setObjectName(objectName);
  setAccessibleName(accessibleName);
  setReadOnly(true);
  // Read only, but the caret moves and selects from the keyboard as well as with the mouse.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setUndoRedoEnabled(false);
  m_reading.setInterval(0);
  connect(&m_reading, &QTimer::timeout, this, &XmlSourceText::readPiece);
}

XmlSourceText::~XmlSourceText() = default;

void XmlSourceText::navigateTo(const std::string& file) {
  m_reading.stop();
  m_reader.reset();
  m_carried.clear();
  clear();
  m_sentFile = QString::fromStdString(file);
  m_loadDone = false;
  m_loadSucceeded = false;
  auto reader = std::make_unique<XmlSourceReader>(m_sentFile);
  if (!reader->open(XmlSourceFormatter::Output::Text)) {
    m_loadDone = true;
    emit navigationFailed();
    return;
  }
  m_reader = std::move(reader);
  m_reading.start();
}

void XmlSourceText::readPiece() {
  if (!m_reader) return;
  QString text = std::exchange(m_carried, QString());
  const bool more = m_reader->next(text) && !m_reader->atEnd();
  // A line end "\r\n" cut between two pieces would make two lines.
  if (more && text.endsWith(u'\r')) {
    text.chop(1);
    m_carried = QStringLiteral("\r");
  }
  if (!text.isEmpty()) {
    // Appended where the text ends; the scrolled place stays where it is, and so does the
    // caret, but that the first piece would carry it along to its end.
    const bool first = document()->isEmpty();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (first) {
      QTextCursor start(document());
      setTextCursor(start);
    }
  }
  if (more) return;
  m_reading.stop();
  m_reader.reset();
  m_loadDone = true;
  m_loadSucceeded = true;
  emit navigationComplete();
}

void XmlSourceText::stopAndClose() {
  m_reading.stop();
  m_reader.reset();
  m_sentFile.clear();
}

}  // namespace ostrel::viewer

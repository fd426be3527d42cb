#pragma once
// The XML view of a file too large for a browser page: its text in a read-only plain-text
// control, formatted as the page formats it (a tag that follows another directly on a line of
// its own, indented by its depth) but without colours, so that the memory it takes stays close
// to the text's own size. The text is read piece by piece from the window's event loop: it
// starts to show at once and the window stays usable while the rest comes in.

#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>

namespace ostrel::viewer {

class XmlSourceReader;

class XmlSourceText : public QPlainTextEdit {
  Q_OBJECT
  Q_PROPERTY(QString sentFile READ sentFile)
public:
  XmlSourceText(const QString& objectName, const QString& accessibleName, QWidget* parent);
  ~XmlSourceText() override;

  // Empties the control and starts reading the file into it; navigationFailed when the file
  // cannot be read.
  void navigateTo(const std::string& file);
  // Stops reading and shows nothing more.
  void stopAndClose();

  // The file the control was last sent to, as given; "" when none.
  QString sentFile() const { return m_sentFile; }
  // Whether the whole text of the sent file has been read (or its reading failed).
  bool loadDone() const { return m_loadDone; }
  bool loadSucceeded() const { return m_loadSucceeded; }

signals:
  // The whole text of the sent file is shown.
  void navigationComplete();
  // The sent file could not be read.
  void navigationFailed();

private:
  // Appends the next piece of the text; at the end, navigationComplete.
  void readPiece();

  std::unique_ptr<XmlSourceReader> m_reader;
  QTimer m_reading;
  QString m_carried;  // the end of the last piece, held for the next
  QString m_sentFile;
  bool m_loadDone = false;
  bool m_loadSucceeded = false;
};

}  // namespace ostrel::viewer

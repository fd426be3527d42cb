#pragma once
// The XML view of a browser control: the file's text as an HTML page, made while the browser
// reads it, so that a file of any size starts to show at once and the window never waits for
// it. The text is decoded from the encoding its declaration names (or its byte-order mark) and
// every character that HTML would read as markup is escaped; the page holds nothing but the
// text, so a document cannot make the browser fetch or run anything. Up to a size bound the
// markup is coloured (tags, attribute values, comments); above it the text is plain, which the
// browser lays out fast. The same reading gives the plain text that the XML view of a large
// file shows without the browser (XmlSourceText).

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringDecoder>

#include <cstdint>
#include <memory>

namespace ostrel::viewer {

// Files larger than this are shown without colours.
inline constexpr qint64 kColouredSourceLimit = 4 * 1024 * 1024;
// Bytes of the file read and formatted per step.
inline constexpr qint64 kSourceChunk = 256 * 1024;

// The encoding named by the start of an XML file: a UTF-16 or UTF-8 byte-order mark, else the
// declaration's encoding="..."; "UTF-8" when there is none.
QByteArray xmlEncodingOf(const QByteArray& start);

// Turns decoded text into escaped HTML, chunk by chunk: a chunk may end inside a tag, a
// comment or an attribute value, and the next one goes on from there. A tag that follows
// another with nothing between them starts a new line, indented by its depth, so that a file
// written on one line reads as a tree and the browser lays out short lines; the page is cut
// into blocks at line ends, so that it grows without laying out again what it already shows.
class XmlSourceFormatter {
public:
  // What comes out: HTML with the markup coloured, plain HTML, or the text itself (the same
  // lines, nothing escaped, no blocks).
  enum class Output : uint8_t { ColouredHtml, Html, Text };
  explicit XmlSourceFormatter(Output output) : m_output(output) {}
  // Appends the HTML of text to out.
  void format(const QString& text, QString& out);
  // Closes what is still open at the end of the text.
  void finish(QString& out);

private:
  enum class State : uint8_t { Text, TagStart, Bang, BangDash, Tag, Value, Comment, Special };
  void open(const char* cls, QString& out);
  void close(QString& out);
  // Ends the current block after a line end when it is long enough.
  void lineEnd(QString& out);
  // The line break and indentation before a tag that follows another directly.
  void breakLine(QString& out);
  // Appends the character, escaped for HTML unless the output is text.
  void put(QChar c, QString& out) const;

  Output m_output;
  State m_state = State::Text;
  QChar m_quote;
  QChar m_previous[2];  // the two characters before the current one
  int m_openSpans = 0;
  int m_depth = 0;             // open elements
  bool m_breakBefore = false;  // the tag being started follows another directly
  bool m_endTag = false;       // the tag being read is an end tag
  qsizetype m_blockSize = 0;   // characters written into the current block
  qsizetype m_callStart = 0;   // where the output of the current format() began
};

// One XML file read piece by piece into its formatted text: decoded, then formatted.
class XmlSourceReader {
public:
  explicit XmlSourceReader(const QString& path);
  ~XmlSourceReader();
  // False when the file cannot be read.
  bool open(XmlSourceFormatter::Output output);
  // Appends the next piece of the formatted text to out; false once the end has been given.
  bool next(QString& out);
  bool atEnd() const { return m_finished; }

private:
  QFile m_file;
  std::unique_ptr<QStringDecoder> m_decoder;
  std::unique_ptr<XmlSourceFormatter> m_formatter;
  bool m_finished = false;
};

// A sequential device that yields the HTML page of one XML file. It is read on the browser's
// own thread and touches nothing but its file.
class XmlSourcePage : public QIODevice {
  Q_OBJECT
public:
  // False from open() when the file cannot be read.
  explicit XmlSourcePage(const QString& path, QObject* parent = nullptr);
  ~XmlSourcePage() override;

  bool open(OpenMode mode) override;
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;
  bool atEnd() const override;

protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  // Makes the next piece of the page; false at its end.
  bool produce();

  QString m_path;
  XmlSourceReader m_reader;
  QByteArray m_out;
  qsizetype m_outPos = 0;
  bool m_started = false;
  bool m_finished = false;
};

}  // namespace ostrel::viewer

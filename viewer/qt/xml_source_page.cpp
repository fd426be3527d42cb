#include "viewer/qt/xml_source_page_p.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace ostrel::viewer {
namespace {

// Characters of a block of the page before it ends at the next line end.
constexpr qsizetype kBlockSize = 64 * 1024;
// Bytes searched for the declaration's encoding.
constexpr qsizetype kDeclarationSpan = 512;

constexpr const char* kPageStart =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
    "body{margin:8px;background:#fff;color:#000}"
    "pre{margin:0;font:13px monospace;white-space:pre-wrap;overflow-wrap:anywhere}"
    ".t{color:#800000}.v{color:#0000ff}.c{color:#808080}"
    "</style></head><body><pre>";
constexpr const char* kPageEnd = "</pre></body></html>";

void escapeInto(QChar c, QString& out) {
  switch (c.unicode()) {
    case '<':
      out += QLatin1String("&lt;");
      break;
    case '>':
      out += QLatin1String("&gt;");
      break;
    case '&':
      out += QLatin1String("&amp;");
      break;
    default:
      out += c;
  }
}

}  // namespace

QByteArray xmlEncodingOf(const QByteArray& start) {
  if (start.startsWith("\xFF\xFE")) return "UTF-16LE";
  if (start.startsWith("\xFE\xFF")) return "UTF-16BE";
  if (start.startsWith("\xEF\xBB\xBF")) return "UTF-8";
  static const QRegularExpression kEncoding(
      QStringLiteral("^\\s*<\\?xml[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._-]{1,40})[\"']"));
  const QRegularExpressionMatch match =
      kEncoding.match(QString::fromLatin1(start.left(kDeclarationSpan)));
  return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("UTF-8");
}

void XmlSourceFormatter::put(QChar c, QString& out) const {
  if (m_output == Output::Text)
    out += c;
  else
    escapeInto(c, out);
}

void XmlSourceFormatter::open(const char* cls, QString& out) {
  if (m_output != Output::ColouredHtml) return;
  out += QLatin1String("<span class=\"") + QLatin1String(cls) + QLatin1String("\">");
  ++m_openSpans;
}

void XmlSourceFormatter::close(QString& out) {
  if (m_output != Output::ColouredHtml || m_openSpans == 0) return;
  out += QLatin1String("</span>");
  --m_openSpans;
}

void XmlSourceFormatter::lineEnd(QString& out) {
  // A block ends at a line end once it is long enough; no span is open between tags. Text has
  // no blocks.
  if (m_output == Output::Text) return;
  if (m_blockSize + (out.size() - m_callStart) <= kBlockSize) return;
  out += QLatin1String("</pre><pre>");
  m_blockSize = -(out.size() - m_callStart);
}

void XmlSourceFormatter::breakLine(QString& out) {
  lineEnd(out);
  out += u'\n';
  out += QString(2 * m_depth, u' ');
}

void XmlSourceFormatter::format(const QString& text, QString& out) {
  out.reserve(out.size() + text.size() + text.size() / 4);
  m_callStart = out.size();
  for (const QChar c : text) {
    switch (m_state) {
      case State::Text:
        if (c == u'<') {
          m_breakBefore = m_previous[1] == u'>';
          m_state = State::TagStart;
        } else {
          put(c, out);
          if (c == u'\n') lineEnd(out);
        }
        break;
      case State::TagStart:
        m_endTag = c == u'/';
        if (m_endTag && m_depth > 0) --m_depth;
        if (m_breakBefore) breakLine(out);
        open("t", out);
        put(u'<', out);
        put(c, out);
        if (c == u'!') {
          m_state = State::Bang;
        } else if (c == u'?') {
          m_state = State::Special;
        } else {
          m_state = State::Tag;
          if (c == u'>') {
            close(out);
            m_state = State::Text;
          }
        }
        break;
      case State::Bang:
        put(c, out);
        m_state = c == u'-' ? State::BangDash : State::Special;
        break;
      case State::BangDash:
        put(c, out);
        if (c == u'-') {
          close(out);
          open("c", out);
          m_state = State::Comment;
        } else {
          m_state = State::Special;
        }
        break;
      case State::Tag:
        if (c == u'"' || c == u'\'') {
          open("v", out);
          put(c, out);
          m_quote = c;
          m_state = State::Value;
        } else {
          put(c, out);
          if (c == u'>') {
            // A start tag opens an element; an end tag and an empty element do not.
            if (!m_endTag && m_previous[1] != u'/') ++m_depth;
            close(out);
            m_state = State::Text;
          }
        }
        break;
      case State::Value:
        put(c, out);
        if (c == m_quote) {
          close(out);
          m_state = State::Tag;
        }
        break;
      case State::Comment:
        put(c, out);
        if (c == u'>' && m_previous[0] == u'-' && m_previous[1] == u'-') {
          close(out);
          m_state = State::Text;
        }
        break;
      case State::Special:
        // A processing instruction, a CDATA section or a document type: to its ">".
        put(c, out);
        if (c == u'>') {
          close(out);
          m_state = State::Text;
        }
        break;
    }
    m_previous[0] = m_previous[1];
    m_previous[1] = c;
  }
  m_blockSize += out.size() - m_callStart;
}

void XmlSourceFormatter::finish(QString& out) {
  if (m_state == State::TagStart) put(u'<', out);
  while (m_openSpans > 0) close(out);
  m_state = State::Text;
}

XmlSourceReader::XmlSourceReader(const QString& path) : m_file(path) {}

XmlSourceReader::~XmlSourceReader() = default;

bool XmlSourceReader::open(XmlSourceFormatter::Output output) {
  if (!m_file.open(QIODevice::ReadOnly)) return false;
  const QByteArray start = m_file.peek(kDeclarationSpan);
  m_decoder = std::make_unique<QStringDecoder>(xmlEncodingOf(start).constData());
  if (!m_decoder->isValid()) m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
  m_formatter = std::make_unique<XmlSourceFormatter>(output);
  m_finished = false;
  return true;
}

bool XmlSourceReader::next(QString& out) {
  if (m_finished || !m_formatter) return false;
  const QByteArray bytes = m_file.read(kSourceChunk);
  if (bytes.isEmpty()) {
    m_formatter->format(m_decoder->decode(QByteArrayView()), out);
    m_formatter->finish(out);
    m_finished = true;
    m_file.close();
    return true;
  }
  m_formatter->format(m_decoder->decode(bytes), out);
  return true;
}

XmlSourcePage::XmlSourcePage(const QString& path, QObject* parent)
    : QIODevice(parent), m_path(path), m_reader(path) {}

XmlSourcePage::~XmlSourcePage() = default;

bool XmlSourcePage::open(OpenMode mode) {
  if (mode & QIODevice::WriteOnly) return false;
  const bool coloured = QFileInfo(m_path).size() <= kColouredSourceLimit;
  if (!m_reader.open(coloured ? XmlSourceFormatter::Output::ColouredHtml
                              : XmlSourceFormatter::Output::Html))
    return false;
  return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool XmlSourcePage::produce() {
  if (m_finished) return false;
  m_out.clear();
  m_outPos = 0;
  if (!m_started) {
    m_started = true;
    m_out = kPageStart;
    return true;
  }
  QString html;
  if (!m_reader.next(html)) return false;
  m_out = html.toUtf8();
  if (m_reader.atEnd()) {
    m_out += kPageEnd;
    m_finished = true;
  }
  return true;
}

qint64 XmlSourcePage::readData(char* data, qint64 maxSize) {
  while (m_outPos >= m_out.size()) {
    if (!produce()) return -1;
  }
  const qint64 n = std::min<qint64>(maxSize, m_out.size() - m_outPos);
  std::memcpy(data, m_out.constData() + m_outPos, static_cast<std::size_t>(n));
  m_outPos += n;
  return n;
}

qint64 XmlSourcePage::bytesAvailable() const {
  const qint64 pending = m_out.size() - m_outPos;
  return pending > 0 || !m_finished ? std::max<qint64>(pending, 1) : 0;
}

bool XmlSourcePage::atEnd() const { return m_finished && m_outPos >= m_out.size(); }

}  // namespace ostrel::viewer

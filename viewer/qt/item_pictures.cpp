#include "viewer/qt/item_pictures.h"

#include "dialogs/qt/caption_pictures.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>

namespace ostrel::viewer {
namespace {

enum class Mark { None, Error, Deleted };

// The component's picture of a base key with a mark painted over it, on a 16-unit grid scaled
// to the requested size, so that it is sharp at every size and scale.
class ItemPictureEngine : public QIconEngine {
public:
  ItemPictureEngine(QIcon base, Mark mark) : m_base(std::move(base)), m_mark(mark) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(rect.width(), rect.height());
    painter->translate(rect.x() + (rect.width() - side) / 2.0,
                       rect.y() + (rect.height() - side) / 2.0);
    painter->scale(side / 16.0, side / 16.0);
    if (mode == QIcon::Disabled) painter->setOpacity(0.45);
    m_base.paint(painter, QRect(0, 0, 16, 16), Qt::AlignCenter, QIcon::Normal);
    paintMark(*painter);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // A pixmap starts with undefined pixels: clear it before painting.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    QPixmap picture(size * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return picture;
  }

  QIconEngine* clone() const override { return new ItemPictureEngine(m_base, m_mark); }
  QString key() const override { return QStringLiteral("ostrel-item-picture"); }

private:
  void paintMark(QPainter& p) const {
    const QRectF badge(8.5, 8.5, 7, 7);
    switch (m_mark) {
      case Mark::None:
        return;
      case Mark::Error: {
        p.setPen(QPen(Qt::white, 0.8));
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(badge);
        p.setPen(QPen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 10), QPointF(12, 12.6));
        p.drawPoint(QPointF(12, 14.2));
        return;
      }
      case Mark::Deleted: {
        p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
        p.setPen(QPen(QColor(200, 20, 20), 1.7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
        return;
      }
    }
  }

  QIcon m_base;
  Mark m_mark;
};

}  // namespace

QIcon itemPicture(const QString& key) {
  static QHash<QString, QIcon> cache;
  const QString upper = key.toUpper();
  if (auto found = cache.constFind(upper); found != cache.constEnd()) return *found;

  QString base = upper;
  Mark mark = Mark::None;
  if (base.endsWith(QLatin1String("_ERR"))) {
    mark = Mark::Error;
    base.chop(4);
  } else if (base.endsWith(QLatin1String("_DELETED"))) {
    mark = Mark::Deleted;
    base.chop(8);
  }
  QIcon icon;
  if (base == QLatin1String("EDIT") || base == QLatin1String("CLOSED_FOLDER") ||
      base == QLatin1String("OPENED_FOLDER"))
    icon = QIcon(new ItemPictureEngine(dialogs::ImageListMenuBitmaps().image(base), mark));
  cache.insert(upper, icon);
  return icon;
}

}  // namespace ostrel::viewer

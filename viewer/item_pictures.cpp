/*
 * Draws tree and list pictures from a key such as "EDIT_ERR". itemPicture splits the key into a
 * base and a mark, looks for a shared picture of the base, and wraps the three in an icon engine
 * that it caches by key. When Qt needs the icon, the engine paints the shared picture or its
 * built-in shape, then the mark on top. Both pixmap methods lead to the same paint, so sizes and
 * screen scales share one drawing.
 */
#include "viewer/item_pictures.h"

#include "dialogs/qt/caption_pictures.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace ostrel::viewer {
namespace {

enum class Base { Edit, ClosedFolder, OpenedFolder };
enum class Mark { None, Error, Deleted };

// Paints a picture as vector shapes on a 16-unit grid scaled to the requested size, so that it
// is sharp at every size and scale.
class ItemPictureEngine : public QIconEngine {
public:
  // shared: the component's own picture of the base key, when its image list has one; it is
  // drawn in place of the built-in shape.
  ItemPictureEngine(Base base, Mark mark, QIcon shared = {})
      : m_base(base), m_mark(mark), m_shared(std::move(shared)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(rect.width(), rect.height());
    // Centres a square in the rectangle and maps it to the 16-unit grid: for 32 by 24, side is 24,
    // the origin moves 4 to the right, and one unit becomes 1.5.
    painter->translate(rect.x() + (rect.width() - side) / 2.0,
                       rect.y() + (rect.height() - side) / 2.0);
    painter->scale(side / 16.0, side / 16.0);
    if (mode == QIcon::Disabled) painter->setOpacity(0.45);
    if (m_shared.isNull()) {
      paintBase(*painter);
    } else {
      // Asked for in Normal mode even when the icon is disabled, because the opacity set above
      // already dims it; the Disabled mode would dim it twice.
      m_shared.paint(painter, QRect(0, 0, 16, 16), Qt::AlignCenter, QIcon::Normal);
    }
    paintMark(*painter);
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // A pixmap starts with undefined pixels: clear it before painting.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    // The bitmap is made in device pixels while painting stays in logical ones: size 16 by 16 at
    // scale 2 gives 32 by 32 pixels, and the ratio set next lets paint still work with 16 by 16.
    QPixmap picture(size * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return picture;
  }

  // QIcon calls this when it detaches a shared icon, and it owns the returned engine.
  QIconEngine* clone() const override { return new ItemPictureEngine(m_base, m_mark, m_shared); }
  QString key() const override { return QStringLiteral("ostrel-item-picture"); }

private:
  // Coordinates are grid units, 0 to 16 in both directions with y growing downwards; the scale set
  // in paint turns them into pixels, line widths included.
  void paintBase(QPainter& p) const {
    const QPen outline(QColor(120, 90, 20), 0.8);
    const QColor folder(244, 200, 80);
    const QColor folderBack(222, 170, 50);
    switch (m_base) {
      case Base::Edit: {
        QPainterPath sheet;
        sheet.moveTo(3, 1.5);
        sheet.lineTo(10, 1.5);
        sheet.lineTo(13, 4.5);
        sheet.lineTo(13, 14.5);
        sheet.lineTo(3, 14.5);
        sheet.closeSubpath();
        p.setPen(QPen(QColor(60, 90, 150), 0.8));
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        // The two short lines close the cut corner into a folded flap.
        p.drawLine(QPointF(10, 1.5), QPointF(10, 4.5));
        p.drawLine(QPointF(10, 4.5), QPointF(13, 4.5));
        p.setPen(QPen(QColor(60, 90, 150), 1.0));
        for (qreal y : {7.0, 9.5, 12.0}) p.drawLine(QPointF(5, y), QPointF(11, y));
        break;
      }
      case Base::ClosedFolder: {
        QPainterPath shape;
        shape.moveTo(1, 4);
        shape.lineTo(6, 4);
        shape.lineTo(7.5, 5.5);
        shape.lineTo(15, 5.5);
        shape.lineTo(15, 14);
        shape.lineTo(1, 14);
        shape.closeSubpath();
        p.setPen(outline);
        p.setBrush(folder);
        p.drawPath(shape);
        p.drawLine(QPointF(1, 7), QPointF(15, 7));
        break;
      }
      case Base::OpenedFolder: {
        QPainterPath back;
        back.moveTo(1, 3);
        back.lineTo(6, 3);
        back.lineTo(7.5, 4.5);
        back.lineTo(13, 4.5);
        back.lineTo(13, 14);
        back.lineTo(1, 14);
        back.closeSubpath();
        p.setPen(outline);
        p.setBrush(folderBack);
        p.drawPath(back);
        // The front is painted after the back and covers its lower part; its top edge is shifted
        // to the right, which makes the folder look open.
        QPainterPath front;
        front.moveTo(3.5, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13, 14);
        front.lineTo(1, 14);
        front.closeSubpath();
        p.setBrush(folder);
        p.drawPath(front);
        break;
      }
    }
  }

  // Marks sit in the lower right quarter, the badge from 8.5 to 15.5 both ways, so the rest of the
  // base stays recognisable.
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
        // A stroke and a dot below it form an exclamation mark; the round cap gives the single
        // point its shape.
        p.drawLine(QPointF(12, 10), QPointF(12, 12.6));
        p.drawPoint(QPointF(12, 14.2));
        return;
      }
      case Mark::Deleted: {
        // The cross is drawn twice, wide in white and then narrow in red. Widths 3.2 and 1.7 leave
        // a white rim of 0.75 units on both sides, which sets it off from the base.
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

  Base m_base;
  Mark m_mark;
  // Null when the image list has no picture for the base; paint then falls back to paintBase.
  QIcon m_shared;
};

}  // namespace

// The suffix is cut from the upper-cased key: "closed_folder_err" becomes "CLOSED_FOLDER" with
// Mark::Error, chopping 4 characters, and "_DELETED" chops 8. One suffix is removed, so a key
// carries at most one mark.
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
  // Read once per key: later calls are answered from the cache, so a picture added to the image
  // list afterwards does not change an icon already made.
  const QIcon shared = dialogs::ImageListMenuBitmaps().image(base);
  QIcon icon;
  if (base == QLatin1String("EDIT"))
    icon = QIcon(new ItemPictureEngine(Base::Edit, mark, shared));
  else if (base == QLatin1String("CLOSED_FOLDER"))
    icon = QIcon(new ItemPictureEngine(Base::ClosedFolder, mark, shared));
  else if (base == QLatin1String("OPENED_FOLDER"))
    icon = QIcon(new ItemPictureEngine(Base::OpenedFolder, mark, shared));
  // Unknown keys are cached too, as null icons, which spares them the lookup next time.
  cache.insert(upper, icon);
  return icon;
}

}  // namespace ostrel::viewer

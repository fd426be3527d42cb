#include "viewer/qt/splitter_widgets_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace ostrel::viewer {
using ui::toTwips;
constexpr auto toPixels = ui::nearestPixel;

SplitterControl widgetControl(QWidget* widget) {
  return {[widget] {
            return SplitterRect{toTwips(widget->x()), toTwips(widget->y()),
                                toTwips(widget->width()), toTwips(widget->height())};
          },
          [widget](const SplitterRect& place) {
            widget->setGeometry(toPixels(place.left), toPixels(place.top),
                                std::max(0, toPixels(place.width)),
                                std::max(0, toPixels(place.height)));
          }};
}

SplitterBar widgetBar(QWidget* widget) {
  return {widgetControl(widget), [widget] {
            const QWidget* container = widget->parentWidget() ? widget->parentWidget() : widget;
            return SplitterSize{toTwips(container->width()), toTwips(container->height())};
          }};
}

SplitterClient widgetClient(QWidget* window) {
  return {[window] { return window->isVisible(); },
          [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }};
}

SplitterWidgets::SplitterWidgets(clsSplitter& splitter, QWidget* client,
                                 std::vector<QWidget*> before, std::vector<QWidget*> after,
                                 QWidget* verticalBar)
    : m_splitter(splitter),
      m_client(client),
      m_before(std::move(before)),
      m_after(std::move(after)),
      m_barWidget(verticalBar) {
  verticalBar->installEventFilter(this);
}

void SplitterWidgets::init(std::string regKey) {
  std::vector<SplitterControl> before;
  for (QWidget* widget : m_before) before.push_back(widgetControl(widget));
  std::vector<SplitterControl> after;
  for (QWidget* widget : m_after) after.push_back(widgetControl(widget));
  m_splitter.Init(widgetClient(m_client), std::move(before), std::move(after),
                  widgetBar(m_barWidget), std::nullopt, 0, std::move(regKey));
}

bool SplitterWidgets::eventFilter(QObject* watched, QEvent* e) {
  if (watched != m_barWidget) return QObject::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(e);
      m_splitter.verticalBarMouseDown(
          mouse->button() == Qt::LeftButton ? MouseButton::Left : MouseButton::Other,
          toTwips(mouse->position().toPoint().x()));
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(e);
      m_splitter.verticalBarMouseMove((mouse->buttons() & Qt::LeftButton) != 0,
                                      toTwips(mouse->position().toPoint().x()));
      return true;
    }
    case QEvent::MouseButtonRelease:
      m_splitter.verticalBarMouseUp();
      return true;
    default:
      break;
  }
  return QObject::eventFilter(watched, e);
}

}  // namespace ostrel::viewer

#include "viewer/qt/splitter_widgets_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace ostrel::viewer {
using ui::toTwips;
constexpr auto toPixels = ui::nearestPixel;

int32_t WidgetControl::left() const { return toTwips(m_widget->x()); }
int32_t WidgetControl::top() const { return toTwips(m_widget->y()); }
int32_t WidgetControl::width() const { return toTwips(m_widget->width()); }
int32_t WidgetControl::height() const { return toTwips(m_widget->height()); }
void WidgetControl::setLeft(int32_t left) { m_widget->move(toPixels(left), m_widget->y()); }
void WidgetControl::setTop(int32_t top) { m_widget->move(m_widget->x(), toPixels(top)); }
void WidgetControl::setWidth(int32_t width) {
  m_widget->resize(std::max(0, toPixels(width)), m_widget->height());
}
void WidgetControl::setHeight(int32_t height) {
  m_widget->resize(m_widget->width(), std::max(0, toPixels(height)));
}

int32_t WidgetBar::containerWidth() const {
  const QWidget* container = m_widget->parentWidget() ? m_widget->parentWidget() : m_widget;
  return toTwips(container->width());
}

int32_t WidgetBar::containerHeight() const {
  const QWidget* container = m_widget->parentWidget() ? m_widget->parentWidget() : m_widget;
  return toTwips(container->height());
}

bool WidgetClient::isVisible() const { return m_window->isVisible(); }

void WidgetClient::processPendingEvents() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

SplitterWidgets::SplitterWidgets(clsSplitter& splitter, QWidget* client,
                                 std::vector<QWidget*> before, std::vector<QWidget*> after,
                                 QWidget* verticalBar)
    : m_splitter(splitter), m_client(client), m_bar(verticalBar), m_barWidget(verticalBar) {
  for (QWidget* widget : before) {
    m_controls.push_back(std::make_unique<WidgetControl>(widget));
    m_before.push_back(m_controls.back().get());
  }
  for (QWidget* widget : after) {
    m_controls.push_back(std::make_unique<WidgetControl>(widget));
    m_after.push_back(m_controls.back().get());
  }
  verticalBar->installEventFilter(this);
}

void SplitterWidgets::init(std::string regKey) {
  m_splitter.Init(&m_client, &m_before, &m_after, &m_bar, nullptr, 0, std::move(regKey));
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

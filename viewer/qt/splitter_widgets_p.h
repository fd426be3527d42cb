#pragma once
// The splitter over Qt widgets: controls, the bar and the client window as the splitter's
// interfaces, in twips (15 to the pixel), and the bar's mouse events passed on.

#include "platform/ui/qt/twips.h"
#include "viewer/splitter.h"

#include <QObject>

#include <memory>
#include <vector>

class QWidget;

namespace ostrel::viewer {

using ui::px;

class WidgetControl : public SplitterControl {
public:
  explicit WidgetControl(QWidget* widget) : m_widget(widget) {}
  int32_t left() const override;
  int32_t top() const override;
  int32_t width() const override;
  int32_t height() const override;
  void setLeft(int32_t left) override;
  void setTop(int32_t top) override;
  void setWidth(int32_t width) override;
  void setHeight(int32_t height) override;

protected:
  QWidget* m_widget;
};

class WidgetBar : public WidgetControl, public SplitterBar {
public:
  explicit WidgetBar(QWidget* widget) : WidgetControl(widget) {}
  int32_t left() const override { return WidgetControl::left(); }
  int32_t top() const override { return WidgetControl::top(); }
  int32_t width() const override { return WidgetControl::width(); }
  int32_t height() const override { return WidgetControl::height(); }
  void setLeft(int32_t left) override { WidgetControl::setLeft(left); }
  void setTop(int32_t top) override { WidgetControl::setTop(top); }
  void setWidth(int32_t width) override { WidgetControl::setWidth(width); }
  void setHeight(int32_t height) override { WidgetControl::setHeight(height); }
  int32_t containerWidth() const override;
  int32_t containerHeight() const override;
};

class WidgetClient : public SplitterClient {
public:
  explicit WidgetClient(QWidget* window) : m_window(window) {}
  bool isVisible() const override;
  void processPendingEvents() override;

private:
  QWidget* m_window;
};

// The widgets of one vertical splitter and the filter that passes the bar's mouse events on.
class SplitterWidgets : public QObject {
public:
  SplitterWidgets(clsSplitter& splitter, QWidget* client, std::vector<QWidget*> before,
                  std::vector<QWidget*> after, QWidget* verticalBar);
  // Calls the splitter's Init with these widgets.
  void init(std::string regKey);

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  clsSplitter& m_splitter;
  WidgetClient m_client;
  std::vector<std::unique_ptr<WidgetControl>> m_controls;
  std::vector<SplitterControl*> m_before;
  std::vector<SplitterControl*> m_after;
  WidgetBar m_bar;
  QWidget* m_barWidget;
};

}  // namespace ostrel::viewer

#pragma once
// The splitter over Qt widgets: each widget's place read and set in twips (15 to the pixel), the
// client window's visibility and pending events, and the bar's mouse events passed on.

#include "platform/ui/qt/twips.h"
#include "viewer/splitter.h"

#include <QObject>

#include <string>
#include <vector>

class QWidget;

namespace ostrel::viewer {

using ui::px;

// A widget as a control the splitter places.
SplitterControl widgetControl(QWidget* widget);
// A widget as a bar, in the widget that holds it (itself when none does).
SplitterBar widgetBar(QWidget* widget);
// A window as the splitter's client.
SplitterClient widgetClient(QWidget* window);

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
  QWidget* m_client;
  std::vector<QWidget*> m_before;
  std::vector<QWidget*> m_after;
  QWidget* m_barWidget;
};

}  // namespace ostrel::viewer

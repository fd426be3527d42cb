// Stand-in for the viewer window until the real XMLViewForm is here: a plain top-level window
// of that name that reports its close, so that the host side can be built and tested.
#include "viewer/show_viewer.h"

#include <QCloseEvent>
#include <QWidget>

#include <utility>

namespace ostrel::viewer {
namespace {

class StandInViewForm : public QWidget {
public:
  StandInViewForm(std::string initialDir, std::function<void(const std::string&)> closed)
      : m_initialDir(std::move(initialDir)), m_closed(std::move(closed)) {
    setObjectName(QStringLiteral("XMLViewForm"));
    setWindowTitle(QStringLiteral("Просмотр на диске"));
    setAttribute(Qt::WA_DeleteOnClose);
  }
  ~StandInViewForm() override { reportClosed(); }

protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    reportClosed();
  }

private:
  void reportClosed() {
    if (!m_closed) return;
    auto closed = std::exchange(m_closed, {});
    closed(m_initialDir);
  }

  std::string m_initialDir;
  std::function<void(const std::string&)> m_closed;
};

}  // namespace

void openViewer(clsXMLViewer&, const ViewerOptions& options,
                std::function<void(const std::string&)> statusChanged,
                std::function<void(const std::string&)> closed) {
  auto* form = new StandInViewForm(options.sInitialDir, std::move(closed));
  form->show();
  if (statusChanged) statusChanged({});
}

}  // namespace ostrel::viewer

#include "viewer/qt/html_view_menu.h"

#include "platform/ui/prompter.h"
#include "services/file_services.h"
#include "viewer/qt/browser_views.h"

#include <QAction>
#include <QBoxLayout>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QShortcut>
#include <QToolButton>

#include <fstream>
#include <iterator>
#include <string>

namespace ostrel::viewer {
namespace {

class QtPrintDialogs : public PrintDialogs {
public:
  bool choosePrinter(QPrinter& printer, QWidget* parent) override {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  }
  void preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint,
               QWidget* parent) override {
    QPrintPreviewDialog dialog(&printer, parent);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    dialog.exec();
  }
};

PrintDialogs* g_printDialogs = nullptr;

PrintDialogs& printDialogs() {
  static QtPrintDialogs qtDialogs;
  return g_printDialogs ? *g_printDialogs : qtDialogs;
}

// The layout a print starts from. A page whose style sheet sizes its sheets (an @page rule in
// the templates' TEMPLATES.CSS) gets each sheet's own size and orientation, on paper too (each
// page of the browser's document is printed in its own orientation); the browser lays the whole
// page out at the layout's width, so that is A4 landscape without margins, as wide as the widest
// sheet, and the sheets keep their own margins. Any other page is laid out on A4 portrait with
// 10 mm margins.
void setLayout(QPrinter& printer, const std::string& pagesFolder) {
  std::ifstream css(pagesFolder + "TEMPLATES.CSS", std::ios::binary);
  const std::string rules((std::istreambuf_iterator<char>(css)), std::istreambuf_iterator<char>());
  if (rules.find("@page") != std::string::npos) {
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    return;
  }
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                    QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

// Whether the printer writes a PDF file, which the browser makes itself: vector pages whose
// text can be selected, each in its own size.
bool printsToPdfFile(const QPrinter& printer) {
  return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

constexpr const char* kPageNotReady = "Печатная форма еще формируется, повторите команду позже.";

struct Entry {
  const char* key;
  const char* text;
};
constexpr Entry kEntries[] = {
    {"SAVE", "Сохранить"},
    {"FIND", "Поиск"},
    {"PRINTPREVIEW", "Просмотр печати"},
    {"PRINT", "Печать"},
    {"OPENINBROWSER", "Открыть в браузере"},
};

}  // namespace

void setPrintDialogs(PrintDialogs* dialogs) { g_printDialogs = dialogs; }

HtmlViewMenu::HtmlViewMenu(BrowserViews& views, QWidget* window, QWidget* findBarPane)
    : QObject(window), m_views(views), m_window(window), m_menu(new QMenu(window)) {
  for (const Entry& entry : kEntries) {
    QAction* action = m_menu->addAction(QString::fromUtf8(entry.text));
    const QString key = QLatin1String(entry.key);
    action->setObjectName(key);
    connect(action, &QAction::triggered, this, [this, key] { run(key); });
  }

  // The find bar: the text looked for in the page; Enter finds the next place, Escape closes.
  m_findBar = new QWidget(findBarPane);
  m_findBar->setObjectName(QStringLiteral("htmlFindBar"));
  auto* row = new QHBoxLayout(m_findBar);
  row->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(QStringLiteral("Найти:"), m_findBar);
  m_findText = new QLineEdit(m_findBar);
  m_findText->setObjectName(QStringLiteral("htmlFindText"));
  label->setBuddy(m_findText);
  auto* close = new QToolButton(m_findBar);
  close->setText(QStringLiteral("×"));
  close->setAccessibleName(QStringLiteral("Закрыть поиск"));
  row->addWidget(label);
  row->addWidget(m_findText, 1);
  row->addWidget(close);
  m_findBar->hide();
  if (auto* layout = qobject_cast<QBoxLayout*>(findBarPane->layout()))
    layout->insertWidget(0, m_findBar);
  connect(m_findText, &QLineEdit::returnPressed, this, [this] {
    if (BrowserControl* view = m_views.htmlView()) view->findText(m_findText->text());
  });
  const auto hideBar = [this] {
    m_findBar->hide();
    if (BrowserControl* view = m_views.htmlView()) {
      view->findText(QString());
      view->setFocus();
    }
  };
  connect(close, &QToolButton::clicked, this, hideBar);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_findBar);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, hideBar);

  // The graphical view is made when its mode first has a page to show.
  if (m_views.htmlView()) watchPrinting();
  connect(&m_views, &BrowserViews::controlMade, this, [this](QWidget* control) {
    if (control == m_views.htmlView()) watchPrinting();
  });
}

void HtmlViewMenu::watchPrinting() {
  const auto ended = [this](bool success) {
    if (!m_printer) return;
    m_printer.reset();
    emit printDone(success);
  };
  connect(m_views.htmlView(), &BrowserControl::printFinished, this, ended);
}

HtmlViewMenu::~HtmlViewMenu() = default;

void HtmlViewMenu::setSaveAsker(std::function<QString(const QString&)> asker) {
  m_saveAsker = std::move(asker);
}

void HtmlViewMenu::setModalHooks(std::function<void()> before, std::function<void()> after) {
  m_beforeModal = std::move(before);
  m_afterModal = std::move(after);
}

void HtmlViewMenu::run(const QString& key) {
  // The page being made, or a view not made yet, is not there to save, search, print or open.
  if (m_views.rendering() || !m_views.htmlView()) {
    ui::showMessage(kPageNotReady, ui::Icon::Information);
    return;
  }
  if (key == QLatin1String("SAVE")) {
    save();
  } else if (key == QLatin1String("FIND")) {
    find();
  } else if (key == QLatin1String("PRINTPREVIEW")) {
    printPreview();
  } else if (key == QLatin1String("PRINT")) {
    print();
  } else if (key == QLatin1String("OPENINBROWSER")) {
    openInBrowser();
  }
}

void HtmlViewMenu::save() {
  const QString suggested = QFileInfo(QString::fromStdString(m_views.htmlViewPage())).fileName();
  if (m_beforeModal) m_beforeModal();
  const QString path =
      m_saveAsker ? m_saveAsker(suggested)
                  : QFileDialog::getSaveFileName(m_window, QStringLiteral("Сохранить"), suggested,
                                                 QStringLiteral("Веб-страница (*.html *.htm)"));
  if (m_afterModal) m_afterModal();
  if (path.isEmpty()) return;
  m_views.htmlView()->savePage(path);
}

void HtmlViewMenu::find() {
  m_findBar->show();
  m_findText->setFocus();
  m_findText->selectAll();
}

void HtmlViewMenu::printPreview() {
  QPrinter printer(QPrinter::HighResolution);
  setLayout(printer, m_views.htmlViewDir());
  BrowserControl* view = m_views.htmlView();
  const auto paint = [view](QPrinter* target) {
    // The view prints in the background; the preview needs its pages now.
    QEventLoop loop;
    const QMetaObject::Connection done =
        connect(view, &BrowserControl::printFinished, &loop, &QEventLoop::quit);
    view->print(target);
    loop.exec();
    disconnect(done);
  };
  if (m_beforeModal) m_beforeModal();
  printDialogs().preview(printer, paint, m_window);
  if (m_afterModal) m_afterModal();
}

void HtmlViewMenu::print() {
  if (m_printer) return;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  setLayout(*printer, m_views.htmlViewDir());
  if (m_beforeModal) m_beforeModal();
  const bool chosen = printDialogs().choosePrinter(*printer, m_window);
  if (m_afterModal) m_afterModal();
  if (!chosen) return;
  m_printer = std::move(printer);
  if (printsToPdfFile(*m_printer)) {
    m_views.htmlView()->printToPdf(m_printer->outputFileName(), m_printer->pageLayout(),
                                   m_printer->pageRanges());
    return;
  }
  m_views.htmlView()->print(m_printer.get());
}

void HtmlViewMenu::openInBrowser() {
  (void)OpenWithShell("open", m_views.htmlViewPage(), m_views.htmlViewDir(), false);
}

}  // namespace ostrel::viewer

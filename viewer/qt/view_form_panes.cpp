#include "viewer/qt/view_form_panes.h"

#include "dialogs/qt/caption_pictures.h"
#include "platform/ui/qt/twips.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

namespace ostrel::viewer {
namespace {

using ui::px;

// Pale yellow (&H00E1FFFF&).
constexpr const char* kPaleYellow = "#FFFFE1";

void setPaleYellow(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, QColor(kPaleYellow));
  palette.setColor(QPalette::Window, QColor(kPaleYellow));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QToolButton* graphicalButton(QWidget* parent, const char* name, const char* caption,
                             const char* tooltip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(QString::fromUtf8(caption));
  button->setToolTip(QString::fromUtf8(tooltip));
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoRaise(false);
  button->setFixedSize(px(405), px(285) + 2);
  dialogs::setGraphicalStyle(*button);
  return button;
}

}  // namespace

DocumentPanes buildDocumentPanes(QWidget* parent) {
  DocumentPanes built;
  built.browser = new QWidget(parent);
  built.browser->setObjectName(QStringLiteral("pctBrowser"));
  new QVBoxLayout(built.browser);
  built.browser->layout()->setContentsMargins(0, 0, 0, 0);

  built.tree = new QWidget(parent);
  built.tree->setObjectName(QStringLiteral("pctTreeView"));
  built.treeLayout = new QVBoxLayout(built.tree);
  built.treeLayout->setContentsMargins(0, 0, 0, 0);
  built.treeLayout->setSpacing(0);
  built.toolbar = new QToolBar(built.tree);
  built.toolbar->setObjectName(QStringLiteral("tbTreeMode"));
  built.toolbar->setAccessibleName(QStringLiteral("Команды редактируемого списка"));
  built.toolbar->setIconSize(QSize(16, 16));
  built.treeLayout->addWidget(built.toolbar);
  built.area = new QWidget(built.tree);
  built.area->setObjectName(QStringLiteral("paneArea"));
  built.treeLayout->addWidget(built.area, 1);
  return built;
}

AreaPanes buildAreaPanes(QWidget* area) {
  AreaPanes built;
  built.splitterBar = new QWidget(area);
  built.splitterBar->setObjectName(QStringLiteral("pctSplitterVert"));
  built.splitterBar->setAccessibleName(QStringLiteral("Разделитель дерева и списка"));
  built.splitterBar->setCursor(Qt::SizeHorCursor);
  built.htmlView = new QWidget(area);
  built.htmlView->setObjectName(QStringLiteral("pctHTMLView"));
  auto* htmlLayout = new QVBoxLayout(built.htmlView);
  htmlLayout->setContentsMargins(0, 0, 0, 0);
  htmlLayout->setSpacing(0);
  built.htmlView->hide();
  return built;
}

ViewModePane buildViewModePane(QWidget* parent) {
  ViewModePane built;
  built.pane = new QWidget(parent);
  built.pane->setObjectName(QStringLiteral("pctViewMode"));
  built.pane->setFixedHeight(px(345) + 4);
  auto* modes = new QHBoxLayout(built.pane);
  modes->setContentsMargins(px(60), 0, px(60), 0);
  modes->setSpacing(px(240));
  modes->addWidget(new QLabel(QStringLiteral("Отображение:"), built.pane));
  const char* modeTexts[3] = {"редактируемый список", "стиль Internet Explorer", "графическое"};
  for (int mode : {0, 2, 1}) {
    built.options[mode] = new QRadioButton(QString::fromUtf8(modeTexts[mode]), built.pane);
    built.options[mode]->setObjectName(QStringLiteral("optViewMode%1").arg(mode));
    modes->addWidget(built.options[mode]);
  }
  built.options[2]->hide();
  modes->addStretch(1);
  return built;
}

void setReadingOrder(const QList<QWidget*>& first, const ViewModePane& modes,
                     const FolderPane& folder) {
  QList<QWidget*> order = first;
  order << modes.options[0] << modes.options[2] << modes.options[1] << folder.folder
        << folder.choose << folder.refresh << folder.files;
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

FolderPane buildFolderPane(QWidget* parent) {
  FolderPane built;
  built.pane = new QWidget(parent);
  built.pane->setObjectName(QStringLiteral("pctDirAndFiles"));
  built.pane->setFixedHeight(px(2580));
  auto* column = new QVBoxLayout(built.pane);
  column->setContentsMargins(px(60), px(60), px(60), px(60));
  column->setSpacing(px(420) - px(60) - px(285) - 2);
  // The label, then the field at 810 twips, 8535 wide, and the buttons 15 twips after it, 15
  // twips apart; the room left over stays to their right.
  auto* row = new QHBoxLayout;
  row->setSpacing(1);
  auto* label = new QLabel(QStringLiteral("&Каталог"), built.pane);
  // The label's text keeps a few pixels from the field in any font.
  constexpr int kLabelGap = 4;
  label->setMinimumWidth(px(810) - px(60) - kLabelGap - 1);
  built.folder = new QLineEdit(built.pane);
  built.folder->setObjectName(QStringLiteral("txtDir"));
  built.folder->setMaximumWidth(px(8535));
  setPaleYellow(built.folder);
  label->setBuddy(built.folder);
  built.choose = graphicalButton(built.pane, "cmdFind", "~Opened_Folder~", "Изменить каталог");
  built.refresh =
      graphicalButton(built.pane, "cmdApply", "~Refresh~", "Показать список файлов в каталоге");
  row->addWidget(label);
  row->addSpacing(kLabelGap);
  // The field takes its design width when there is room, and gives way in a narrow window.
  row->addWidget(built.folder, 1000);
  row->addWidget(built.choose);
  row->addWidget(built.refresh);
  row->addStretch(1);
  built.files = new QListWidget(built.pane);
  built.files->setObjectName(QStringLiteral("lstFiles"));
  built.files->setAccessibleName(QStringLiteral("XML-файлы каталога"));
  built.files->setSortingEnabled(false);
  setPaleYellow(built.files);
  column->addLayout(row);
  column->addWidget(built.files, 1);
  return built;
}

}  // namespace ostrel::viewer

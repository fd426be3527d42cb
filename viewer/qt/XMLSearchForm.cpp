#include "viewer/qt/XMLSearchForm.h"

#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "services/messages.h"
#include "viewer/qt/XMLViewForm.h"
#include "viewer/qt/splitter_widgets_p.h"
#include "viewer/qt/tree_list_views.h"
#include "viewer/qt/window_placement_p.h"
#include "viewer/tree_search.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include <algorithm>

namespace ostrel::viewer {
namespace {

// Design positions and sizes in twips, shown at 15 twips to the pixel.
constexpr int kWidth = 6045;
constexpr int kMargin = 90;  // the left of lblSearch and the top of txtSearch
constexpr int kSearchLeft = 1290;
constexpr int kSearchHeight = 315;
constexpr int kLabelTop = 180;
constexpr int kLabelWidth = 1155;
constexpr int kLabelHeight = 255;
constexpr int kModeTop = 480;
constexpr int kModeHeight = 855;
constexpr int kOptionLeft = 150;
constexpr int kOptionTops[2] = {255, 525};
constexpr int kButtonTop = 1455;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;
constexpr int kButtonGap = 60;
constexpr int kFoundLabelTop = 1650;
constexpr int kFoundTop = 1920;
constexpr int kFoundHeight = 705;

}  // namespace

XMLSearchForm::XMLSearchForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("XMLSearchForm"));
  setWindowTitle(QStringLiteral("Поиск"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  lblSearch = new QLabel(QStringLiteral("Строка поиска"), this);
  lblSearch->setObjectName(QStringLiteral("lblSearch"));
  txtSearch = new QLineEdit(this);
  txtSearch->setObjectName(QStringLiteral("txtSearch"));
  txtSearch->setAccessibleName(QStringLiteral("Строка поиска"));
  lblSearch->setBuddy(txtSearch);

  fMode = new QGroupBox(QStringLiteral("Область поиска"), this);
  fMode->setObjectName(QStringLiteral("fMode"));
  const char* const options[2] = {"Названия узлов (элементов)", "Значения элементов"};
  for (int i = 0; i < 2; ++i) {
    optSearch[i] = new QRadioButton(QString::fromUtf8(options[i]), fMode);
    optSearch[i]->setObjectName(QStringLiteral("optSearch%1").arg(i));
  }
  optSearch[0]->setChecked(true);

  cmdFind = new QPushButton(QStringLiteral("Поиск"), this);
  cmdFind->setObjectName(QStringLiteral("cmdFind"));
  cmdFind->setDefault(true);
  cmdExit = new QPushButton(QStringLiteral("Закрыть"), this);
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  cmdExit->setAutoDefault(false);
  connect(cmdFind, &QPushButton::clicked, this, &XMLSearchForm::search);
  connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);

  lblFound = new QLabel(QStringLiteral("Найдено:"), this);
  lblFound->setObjectName(QStringLiteral("lblFound"));
  txtFoundAt = new QPlainTextEdit(this);
  txtFoundAt->setObjectName(QStringLiteral("txtFoundAt"));
  txtFoundAt->setAccessibleName(QStringLiteral("Найдено"));
  txtFoundAt->setReadOnly(true);
  txtFoundAt->setTabChangesFocus(true);
  lblFound->setBuddy(txtFoundAt);
  placeControls();

  connect(txtSearch, &QLineEdit::textChanged, this, [this] { setFoundMode(false); });
  for (QRadioButton* option : optSearch) {
    // A click, also on the selected option, and a choice by the arrow keys leave found mode.
    connect(option, &QRadioButton::clicked, this, [this] { setFoundMode(false); });
    connect(option, &QRadioButton::toggled, this, [this](bool on) {
      if (on) setFoundMode(false);
    });
  }

  setTabOrder(txtSearch, optSearch[0]);
  setTabOrder(optSearch[0], optSearch[1]);
  setTabOrder(optSearch[1], cmdFind);
  setTabOrder(cmdFind, cmdExit);
  setTabOrder(cmdExit, txtFoundAt);

  resize(px(kWidth), compactHeight());
}

XMLSearchForm::~XMLSearchForm() = default;

void XMLSearchForm::placeControls() {
  // The design places in twips, each control moved down or made larger where the font needs
  // more room than the design gave it, so that no text is cut.
  const auto atLeast = [](int twips, int pixels) { return std::max(px(twips), pixels); };
  lblSearch->setGeometry(px(kMargin), px(kLabelTop),
                         atLeast(kLabelWidth, lblSearch->sizeHint().width()),
                         atLeast(kLabelHeight, lblSearch->sizeHint().height()));
  const int searchLeft = std::max(px(kSearchLeft), lblSearch->geometry().right() + 1 + px(kMargin));
  txtSearch->setGeometry(searchLeft, px(kMargin), px(kWidth - kMargin) - searchLeft,
                         atLeast(kSearchHeight, txtSearch->sizeHint().height()));

  const int modeTop = std::max(px(kModeTop), txtSearch->geometry().bottom() + 1 + px(kMargin));
  int optionBottom = 0;
  for (int i = 0; i < 2; ++i) {
    const int top = std::max(px(kOptionTops[i]), optionBottom + 2);
    optSearch[i]->setGeometry(px(kOptionLeft), top, px(kWidth - 2 * kMargin - 2 * kOptionLeft),
                              atLeast(kLabelHeight, optSearch[i]->sizeHint().height()));
    optionBottom = optSearch[i]->geometry().bottom() + 1;
  }
  fMode->setGeometry(px(kMargin), modeTop, px(kWidth - 2 * kMargin),
                     std::max(px(kModeHeight), optionBottom + px(kOptionTops[0]) / 2));

  const int modeBottom = fMode->geometry().bottom() + 1;
  const int buttonTop = std::max(px(kButtonTop), modeBottom + px(kMargin) / 2);
  // The buttons as wide as "Поиск далее" needs.
  cmdFind->setText(QStringLiteral("Поиск далее"));
  const int buttonWidth =
      std::max({px(kButtonWidth), cmdFind->sizeHint().width(), cmdExit->sizeHint().width()});
  const int buttonHeight =
      std::max({px(kButtonHeight), cmdFind->sizeHint().height(), cmdExit->sizeHint().height()});
  cmdFind->setText(QStringLiteral("Поиск"));
  for (QPushButton* button : {cmdFind, cmdExit})
    button->setGeometry(0, buttonTop, buttonWidth, buttonHeight);

  const int foundLabelTop = std::max(px(kFoundLabelTop), modeBottom + px(kMargin) / 2);
  lblFound->setGeometry(px(kMargin), foundLabelTop,
                        atLeast(kLabelWidth, lblFound->sizeHint().width()),
                        atLeast(kLabelHeight, lblFound->sizeHint().height()));
  const int foundTop = std::max({px(kFoundTop), buttonTop + buttonHeight + px(kMargin) / 2,
                                 lblFound->geometry().bottom() + 3});
  txtFoundAt->setGeometry(px(kMargin), foundTop, px(kWidth - 2 * kMargin), px(kFoundHeight));
  layoutWidths();
}

int XMLSearchForm::compactHeight() const { return txtFoundAt->y(); }

int XMLSearchForm::foundHeight() const {
  return txtFoundAt->y() + px(kFoundHeight) + txtSearch->y();
}

bool XMLSearchForm::foundMode() const { return m_search && m_search->foundMode(); }

void XMLSearchForm::load() {
  m_loaded = true;
  if (fClient) m_search = std::make_unique<TreeSearch>(fClient->oXMLViewer.ctnXMLTree);
  setFoundMode(false);
  // The width at load is the least width; the least height is the height with a hit shown,
  // which the height adjustment keeps to the compact height while nothing is found.
  m_minimumWidth = width();
  setMinimumWidth(m_minimumWidth);
  txtSearch->setFocus();
}

void XMLSearchForm::setFoundMode(bool found) {
  const bool changed = foundMode() != found;
  if (m_search) m_search->setFoundMode(found);
  showFoundMode(changed || !isVisible());
}

void XMLSearchForm::showFoundMode(bool adjust) {
  const bool found = foundMode();
  if (adjust) {
    cmdFind->setText(found ? QStringLiteral("Поиск далее") : QStringLiteral("Поиск"));
    adjustHeight();
  }
  txtFoundAt->setPlainText(m_foundText);
  txtFoundAt->setToolTip(m_foundText);
  txtFoundAt->setVisible(found);
  lblFound->setVisible(found);
}

void XMLSearchForm::adjustHeight() {
  if (foundMode()) {
    setMinimumHeight(foundHeight());
    setMaximumHeight(QWIDGETSIZE_MAX);
    resize(width(), foundHeight());
  } else {
    setFixedHeight(compactHeight());
  }
}

void XMLSearchForm::search() {
  m_foundText.clear();
  const bool wasFound = foundMode();
  std::optional<SearchHit> hit;
  SetWaitCursor();
  if (m_search && fClient) {
    TreeListViews& views = fClient->views();
    const NumberedItems items(views.treeModel().numbering());
    const SearchArea area = optSearch[1]->isChecked() ? SearchArea::Values : SearchArea::Names;
    hit = m_search->findNext(txtSearch->text().toStdString(), area, items);
    if (hit) {
      views.showSearchHit(hit->item, hit->expand);
      m_foundText = QString::fromStdString(hit->foundText);
    }
  }
  ResetWaitCursor();
  showFoundMode(wasFound != hit.has_value() || !isVisible());
  if (hit) {
    fClient->OnSearchSuccess();
  } else {
    ui::showMessage("Строка не найдена.", ui::Icon::Information);
  }
}

void XMLSearchForm::showEvent(QShowEvent* event) {
  if (!m_loaded) load();
  QDialog::showEvent(event);
  if (!event->spontaneous()) centreOnScreen(*this);
}

void XMLSearchForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutWidths();
}

void XMLSearchForm::layoutWidths() {
  const int inner = width();
  txtSearch->resize(inner - txtSearch->x() - lblSearch->x(), txtSearch->height());
  fMode->resize(inner - 2 * fMode->x(), fMode->height());
  const int right = fMode->x() + fMode->width();
  cmdExit->move(right - cmdExit->width(), cmdExit->y());
  cmdFind->move(cmdExit->x() - px(kButtonGap) - cmdFind->width(), cmdExit->y());
  const int foundHeight =
      foundMode() ? height() - txtFoundAt->y() - txtSearch->y() : txtFoundAt->height();
  txtFoundAt->resize(fMode->width(), foundHeight);
}

void XMLSearchForm::done(int result) {
  // Closing unloads the window: it no longer refers to the viewer.
  fClient = nullptr;
  m_search.reset();
  QDialog::done(result);
}

}  // namespace ostrel::viewer

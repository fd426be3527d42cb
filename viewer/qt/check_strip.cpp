#include "viewer/qt/check_strip.h"

#include "driver/mdlProgUtils.h"
#include "engine/clsTreeNode.h"
#include "platform/ui/qt/twips.h"
#include "viewer/tree_list_rules.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace ostrel::viewer {
namespace {

// Design sizes in pixels: the summary 2775 twips wide, the buttons 375 x 255, the strip 345
// high; each grows to what its text needs in the font in use.
constexpr int kSummaryWidth = ui::px(2775);
constexpr int kButtonWidth = ui::px(375);
constexpr int kButtonHeight = ui::px(255);
constexpr int kStripHeight = ui::px(345);

QString singleLine(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

QPushButton* errorButton(QWidget* parent, const char* name, const char* text, const char* tip) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(QString::fromUtf8(tip));
  button->setAccessibleName(QString::fromUtf8(tip));
  button->setAutoDefault(false);
  const QFontMetrics metrics(button->font());
  button->setFixedSize(std::max(kButtonWidth, metrics.horizontalAdvance(button->text()) + 12),
                       std::max(kButtonHeight, metrics.height() + 4));
  button->setEnabled(false);
  return button;
}

}  // namespace

CheckStrip::CheckStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pctCheckResults"));

  m_summary = new QPushButton(QStringLiteral("Результаты проверки"), this);
  m_summary->setObjectName(QStringLiteral("lblCheckResults"));
  m_summary->setFlat(true);
  m_summary->setAutoDefault(false);
  m_summary->setCursor(Qt::PointingHandCursor);
  m_summary->setMinimumWidth(kSummaryWidth);
  m_summary->setAccessibleDescription(QStringLiteral("Открыть окно результатов проверки"));
  setSummaryColour(QColor(0, 0, 255));

  m_nodeResult = new QLabel(this);
  m_nodeResult->setObjectName(QStringLiteral("lblNodeCheckResult"));
  m_nodeResult->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_nodeResult->setAutoFillBackground(true);
  QPalette palette = m_nodeResult->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 225));
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
  m_nodeResult->setPalette(palette);
  m_nodeResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_nodeResult->setFocusPolicy(Qt::TabFocus);
  m_nodeResult->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_nodeResult->setAccessibleDescription(QStringLiteral("Сообщение проверки выбранного элемента"));

  m_previous = errorButton(this, "cmdPrevError", "<<", "Предыдущая ошибка");
  m_next = errorButton(this, "cmdNextError", ">>", "Следующая ошибка");

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(4);
  layout->addWidget(m_summary);
  layout->addWidget(m_nodeResult, 1);
  layout->addWidget(m_previous);
  layout->addWidget(m_next);
  setFixedHeight(std::max(kStripHeight, m_summary->sizeHint().height() + 4));

  connect(m_summary, &QPushButton::clicked, this, &CheckStrip::checkResultsRequested);
  connect(m_previous, &QPushButton::clicked, this, &CheckStrip::previousErrorRequested);
  connect(m_next, &QPushButton::clicked, this, &CheckStrip::nextErrorRequested);
}

void CheckStrip::setSummaryColour(const QColor& colour) {
  m_summary->setStyleSheet(
      QStringLiteral("QPushButton { border: 1px solid transparent; padding: 0 4px; color: %1;"
                     " text-decoration: underline; }"
                     " QPushButton:focus { border: 1px dotted palette(text); }"
                     " QPushButton:disabled { color: palette(mid); }")
          .arg(colour.name()));
}

void CheckStrip::ClearCheckStrip() {
  m_summary->setText(QString());
  m_reportsErrors = false;
  applyButtonState();
}

void CheckStrip::ShowCheckSummary(const clsXMLViewer& engine) {
  std::string summary;
  uint32_t colour = 0;
  const bool noErrors = GetCheckResultSummary(engine, summary, colour);
  setSummaryColour(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  m_summary->setText(QString::fromStdString(summary));
  m_reportsErrors = !noErrors;
  applyButtonState();
}

void CheckStrip::ShowNodeCheckResult(const clsTreeNode* ctnItem) {
  const QString message = ctnItem ? QString::fromStdString(nodeCheckMessage(*ctnItem)) : QString();
  m_nodeResult->setText(singleLine(message));
  m_nodeResult->setToolTip(message);
}

void CheckStrip::holdForDisplay(bool busy) {
  m_busy = busy;
  m_summary->setEnabled(!busy);
  applyButtonState();
}

void CheckStrip::applyButtonState() {
  m_previous->setEnabled(m_reportsErrors && !m_busy);
  m_next->setEnabled(m_reportsErrors && !m_busy);
}

QString CheckStrip::summaryText() const { return m_summary->text(); }

QString CheckStrip::nodeCheckResultText() const { return m_nodeResult->toolTip(); }

}  // namespace ostrel::viewer

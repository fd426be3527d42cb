#include "viewer/qt/XMLCheckResultsForm.h"

#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "platform/text/unicode.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qt/twips.h"
#include "services/messages.h"
#include "services/paths.h"
#include "viewer/check_results_text.h"
#include "viewer/qt/check_results_model.h"
#include "viewer/qt/window_placement_p.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace ostrel::viewer {
namespace {

// Design sizes in pixels.
constexpr int kWindowWidth = ui::px(11610);
constexpr int kWindowHeight = ui::px(6570);
constexpr int kDescriptionHeight = ui::px(1275);
constexpr int kCommandsHeight = ui::px(525);
constexpr int kToFileWidth = ui::px(2550);
constexpr int kCloseWidth = ui::px(1170);
constexpr int kColumnMargin = ui::px(600);
constexpr int kMinimumColumnWidth = 24;
// The design width less the margin of the column rule: the columns fill the grid at first.
constexpr int kInitialWidths[kResultColumnCount] = {125, 110, 22, 140, 90, 80, 90, 77};

// Draws the cells of the last column as push buttons and reports a click on one.
class ButtonCells : public QStyledItemDelegate {
public:
  ButtonCells(std::function<void(const QModelIndex&)> clicked, QObject* parent)
      : QStyledItemDelegate(parent), m_clicked(std::move(clicked)) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    if (index.column() != kResultButtonColumn) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionButton button;
    button.rect = option.rect.adjusted(1, 1, -1, -1);
    button.text = index.data(Qt::DisplayRole).toString();
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (m_pressed == QPersistentModelIndex(index)) button.state |= QStyle::State_Sunken;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
  }

  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (index.column() == kResultButtonColumn) {
      if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = index;
      } else if (event->type() == QEvent::MouseButtonRelease) {
        const bool same = m_pressed == QPersistentModelIndex(index);
        m_pressed = QPersistentModelIndex();
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (same && mouse->button() == Qt::LeftButton && option.rect.contains(mouse->pos())) {
          m_clicked(index);
          return true;
        }
      }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  }

private:
  std::function<void(const QModelIndex&)> m_clicked;
  QPersistentModelIndex m_pressed;
};

QString withLineBreaks(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

}  // namespace

XMLCheckResultsForm::XMLCheckResultsForm(clsXMLViewer& engine, const std::string& currentFile,
                                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_engine(engine) {
  setObjectName(QStringLiteral("XMLCheckResultsForm"));
  setWindowTitle(QStringLiteral("Результаты проверки файла ") +
                 QString::fromStdString(currentFile));
  setModal(true);
  resize(kWindowWidth, kWindowHeight);

  m_model = new CheckResultsModel(engine.checkResults(), this);

  m_grid = new QTableView(this);
  m_grid->setObjectName(QStringLiteral("GridResults"));
  m_grid->setAccessibleName(QStringLiteral("Результаты проверки"));
  m_grid->setModel(m_model);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setWordWrap(false);
  m_grid->verticalHeader()->hide();
  m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 10);
  m_grid->horizontalHeader()->setHighlightSections(false);
  m_grid->setTabKeyNavigation(false);
  for (int column = 0; column < kResultColumnCount; ++column)
    m_grid->setColumnWidth(column, kInitialWidths[column]);
  m_grid->setItemDelegate(new ButtonCells(
      [this](const QModelIndex& index) {
        m_grid->setCurrentIndex(index);
        showElement();
      },
      m_grid));

  m_description = new QPlainTextEdit(this);
  m_description->setObjectName(QStringLiteral("txtError"));
  m_description->setAccessibleName(QStringLiteral("Описание ошибки"));
  m_description->setReadOnly(true);
  m_description->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_description->setFixedHeight(kDescriptionHeight);

  m_commands = new QWidget(this);
  m_commands->setObjectName(QStringLiteral("pctCommands"));
  m_commands->setFixedHeight(kCommandsHeight);
  m_toFile = new QPushButton(QStringLiteral("Записать результаты в файл"), m_commands);
  m_toFile->setObjectName(QStringLiteral("cmdToFile"));
  m_toFile->setAutoDefault(false);
  m_toFile->setMinimumWidth(qMax(kToFileWidth, m_toFile->sizeHint().width()));
  m_close = new QPushButton(QStringLiteral("Закрыть"), m_commands);
  m_close->setObjectName(QStringLiteral("cmdClose"));
  m_close->setAutoDefault(false);
  m_close->setMinimumWidth(qMax(kCloseWidth, m_close->sizeHint().width()));
  auto* commands = new QHBoxLayout(m_commands);
  commands->setContentsMargins(4, 4, 4, 4);
  commands->addWidget(m_toFile);
  commands->addStretch(1);
  commands->addWidget(m_close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_grid, 1);
  layout->addWidget(m_description);
  layout->addWidget(m_commands);

  connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { onCurrentRowChanged(current.row()); });
  connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.column() != kResultButtonColumn) showElement();
  });
  connect(m_toFile, &QPushButton::clicked, this, [this] { writeResultsToFile(); });
  connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

  // The window sees Enter before its controls.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  m_chooseFolder = [this](const std::string& prompt, const std::string& startDir) {
    const QString folder = QFileDialog::getExistingDirectory(this, QString::fromStdString(prompt),
                                                             QString::fromStdString(startDir));
    return folder.toStdString();
  };

  if (m_model->rowCount() > 0) {
    m_grid->setCurrentIndex(m_model->index(0, 0));
    onCurrentRowChanged(0);
  }
  m_grid->setFocus();
}

XMLCheckResultsForm::~XMLCheckResultsForm() = default;

void XMLCheckResultsForm::setFolderChooser(FolderChooser chooser) {
  m_chooseFolder = std::move(chooser);
}

void XMLCheckResultsForm::onCurrentRowChanged(int row) {
  m_description->setPlainText(withLineBreaks(m_model->cellText(row, kResultDescriptionColumn)));
}

void XMLCheckResultsForm::showElement() {
  const QModelIndex current = m_grid->currentIndex();
  if (!current.isValid() || m_model->cellText(current.row(), current.column()).isEmpty()) return;
  bool ok = false;
  const qint32 lIndex = m_model->cellText(current.row(), clsXMLViewer::ChkResInd_Index).toInt(&ok);
  if (!ok) return;
  clsTreeNode* node = m_engine.ctnXMLTree ? m_engine.ctnXMLTree->SearchByIndex(lIndex) : nullptr;
  if (!node) return;
  emit goToElement(lIndex);
  if (isMaximized()) showNormal();
}

std::string XMLCheckResultsForm::writeResultsToFile() {
  const std::string start = AddBackslash(QCoreApplication::applicationDirPath().toStdString());
  std::string folder =
      m_chooseFolder ? m_chooseFolder("Выберите каталог для записи файла", start) : std::string();
  if (folder.empty()) return {};
  const std::string path = AddBackslash(folder) + kCheckResultsFileName;
  SetWaitCursor();
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  const std::string bytes = text::toWindows1251(checkResultsFileText(m_engine.checkResults()));
  bool written = false;
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeErrno = errno;
    written = std::fclose(file) == 0 && written;
    if (!written) setCurrentErrorFromErrno(writeErrno ? writeErrno : EIO);
  } else {
    setCurrentErrorFromErrno(errno, ErrnoSubject::File);
  }
  ResetWaitCursor();
  if (!written) {
    ShowError("при записи файла " + path);
    return {};
  }
  ui::showMessage("Результаты проверки сохранены в файл " + path, ui::Icon::Information);
  return path;
}

bool XMLCheckResultsForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & Qt::ShiftModifier)) {
      showElement();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void XMLCheckResultsForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  spreadColumns();
}

void XMLCheckResultsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) centreOnScreen(*this);
  spreadColumns();
}

void XMLCheckResultsForm::spreadColumns() {
  int used = 0;
  for (int column = 0; column < kResultColumnCount; ++column)
    if (!m_grid->isColumnHidden(column)) used += m_grid->columnWidth(column);
  const int share = (width() - used - kColumnMargin) / 3;
  if (share == 0) return;
  for (int column : {3, 4, 5})
    m_grid->setColumnWidth(column, qMax(kMinimumColumnWidth, m_grid->columnWidth(column) + share));
}

}  // namespace ostrel::viewer

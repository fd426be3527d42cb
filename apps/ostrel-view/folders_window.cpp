#include "apps/ostrel-view/folders_window.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ostrel::view {
namespace {

const char* const kChooserTitle = "Выбор папки";

QString chooseWithDialog(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

}  // namespace

QString FoldersWindow::noSchemesText() {
  return QStringLiteral(
      "Не задан каталог схем документов. Без схем документы не проверяются, а их элементы "
      "показываются без описаний. Выберите каталог, в котором лежат файлы схем (*.xsd); он "
      "будет сохранён для следующих запусков.");
}

FoldersWindow::FoldersWindow(const Folders& folders, bool noSchemesKnown, QWidget* parent)
    : QDialog(parent), m_offerChooser(noSchemesKnown), m_chooser(&chooseWithDialog) {
  setObjectName(QStringLiteral("FoldersWindow"));
  setWindowTitle(QStringLiteral("Каталоги схем и шаблонов"));
  auto* layout = new QVBoxLayout(this);
  if (noSchemesKnown) {
    auto* reason = new QLabel(noSchemesText(), this);
    reason->setObjectName(QStringLiteral("lblReason"));
    reason->setWordWrap(true);
    layout->addWidget(reason);
  }
  auto* grid = new QGridLayout;
  const auto addRow = [&](int row, const QString& caption, const QString& name,
                          const QString& chooseName, const QString& folder) {
    auto* label = new QLabel(caption, this);
    auto* field = new QLineEdit(folder, this);
    field->setObjectName(name);
    field->setMinimumWidth(360);
    label->setBuddy(field);
    auto* button = new QPushButton(QStringLiteral("Выбрать..."), this);
    button->setObjectName(name + QStringLiteral("Choose"));
    button->setAccessibleName(chooseName);
    connect(button, &QPushButton::clicked, this, [this, field] { choose(field); });
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    grid->addWidget(button, row, 2);
    return field;
  };
  m_schemes = addRow(0, QStringLiteral("Каталог &схем:"), QStringLiteral("txtSchemesDir"),
                     QStringLiteral("Выбрать каталог схем"), folders.schemesDir);
  m_templates = addRow(1, QStringLiteral("Каталог &шаблонов:"), QStringLiteral("txtTemplatesDir"),
                       QStringLiteral("Выбрать каталог шаблонов"), folders.templatesDir);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

Folders FoldersWindow::folders() const {
  return Folders{absoluteFolder(m_schemes->text().trimmed()),
                 absoluteFolder(m_templates->text().trimmed())};
}

void FoldersWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_offerChooser) return;
  m_offerChooser = false;
  // Once the window is up, so that the chooser stands over it.
  QTimer::singleShot(0, this, [this] { choose(m_schemes); });
}

void FoldersWindow::choose(QLineEdit* field) {
  const QString start = field->text().trimmed().isEmpty() ? QDir::homePath() : field->text();
  const QString chosen = m_chooser(this, QString::fromUtf8(kChooserTitle), start);
  if (!chosen.isEmpty()) field->setText(absoluteFolder(chosen));
}

}  // namespace ostrel::view

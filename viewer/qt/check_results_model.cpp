#include "viewer/qt/check_results_model.h"

#include "engine/clsXMLViewer.h"
#include "services/messages.h"
#include "viewer/check_results_text.h"

#include <QColor>
#include <QFont>

#include <exception>

namespace ostrel::viewer {
namespace {

QString oneLine(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

}  // namespace

CheckResultsModel::CheckResultsModel(const std::vector<CheckResultRow>& rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows) {
  m_grid.Create(static_cast<int32_t>(rows.size()) - 1, kResultColumnCount - 1);
  // Each grid row's bookmark names its table row; they are read once, here.
  m_tableRows.reserve(static_cast<std::size_t>(m_grid.rowCount()));
  for (int32_t row = 0; row < m_grid.rowCount(); ++row)
    m_tableRows.push_back(m_grid.RowIndexFromBookmark(m_grid.BookmarkFromRowIndex(row)));
}

QString CheckResultsModel::cellText(int row, int column) const {
  try {
    if (row < 0 || static_cast<std::size_t>(row) >= m_tableRows.size() ||
        !m_grid.IsValidColIndex(column))
      return {};
    std::optional<std::string> text =
        resultCellText(m_rows, m_tableRows[static_cast<std::size_t>(row)], column);
    return text ? QString::fromStdString(*text) : QString();
  } catch (const std::exception& e) {
    setCurrentError(51, e.what());
    ShowError("GetData");
    return {};
  }
}

int CheckResultsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_grid.rowCount();
}

int CheckResultsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kResultColumnCount;
}

QVariant CheckResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.model() != this || index.row() >= rowCount() ||
      index.column() >= columnCount())
    return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      return oneLine(cellText(index.row(), column));
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
      return cellText(index.row(), column);
    case Qt::ForegroundRole:
      if (column == kResultMarkColumn && !cellText(index.row(), column).isEmpty())
        return QColor(255, 0, 0);
      return {};
    case Qt::FontRole:
      if (column == kResultMarkColumn && !cellText(index.row(), column).isEmpty()) {
        QFont font;
        font.setBold(true);
        font.setPointSize(12);
        return font;
      }
      return {};
    case Qt::TextAlignmentRole:
      if (column == kResultMarkColumn || column == kResultButtonColumn) return Qt::AlignCenter;
      return {};
    default:
      return {};
  }
}

QVariant CheckResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(resultColumnCaption(section));
  if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
    // The blank captions name their columns for a screen reader.
    if (section == kResultMarkColumn) return QStringLiteral("Признак ошибки");
    if (section == kResultButtonColumn) return QStringLiteral("Показать элемент");
    return QString::fromStdString(resultColumnCaption(section)).trimmed();
  }
  return {};
}

Qt::ItemFlags CheckResultsModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || index.row() >= rowCount() ||
      index.column() >= columnCount())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace ostrel::viewer

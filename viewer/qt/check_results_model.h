#pragma once
// The results grid's model: the rows of the engine's check-results table served through the
// unbound-grid adapter, in eight columns (the table's seven, column 2 shown as "!" for an
// error row, and the button cell "Показать"). The mark "!" is drawn in pure red, bold, 12 points.

#include "viewer/unbound_grid.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

namespace ostrel {
struct CheckResultRow;
}

namespace ostrel::viewer {

class CheckResultsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  // The table must outlive the model and not change while it is shown.
  explicit CheckResultsModel(const std::vector<CheckResultRow>& rows, QObject* parent = nullptr);

  const clsUnboundGrid& grid() const { return m_grid; }
  // The text of a cell as the cell reader gives it (line breaks kept); "" for an empty cell.
  QString cellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  const std::vector<CheckResultRow>& m_rows;
  clsUnboundGrid m_grid;
  std::vector<int32_t> m_tableRows;  // by grid row, the table row it shows
};

}  // namespace ostrel::viewer

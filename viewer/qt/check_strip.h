#pragma once
// The check strip between the toolbar and the tree (pctCheckResults): the summary of the last
// check as a link that opens the check results window (lblCheckResults), the check message of
// the element selected in the list (lblNodeCheckResult), and the buttons "<<" (cmdPrevError)
// and ">>" (cmdNextError) that walk the elements marked with errors.

#include <QWidget>

#include <string>

class QLabel;
class QPushButton;

namespace ostrel {
class clsTreeNode;
class clsXMLViewer;
}  // namespace ostrel

namespace ostrel::viewer {

class CheckStrip : public QWidget {
  Q_OBJECT
public:
  explicit CheckStrip(QWidget* parent = nullptr);

  // The summary becomes "", both buttons disabled.
  void ClearCheckStrip();
  // The engine's summary: "Ошибок не обнаружено." in blue, or "Не все документы были
  // проверены." / "Обнаружены ошибки." in red; the buttons are enabled exactly when it reports
  // errors.
  void ShowCheckSummary(const clsXMLViewer& engine);
  // The element's check message when it has an error, else ""; also as the tooltip. nullptr
  // empties it.
  void ShowNodeCheckResult(const clsTreeNode* ctnItem);

  // Busy: every control disabled; afterwards the buttons go back to what the summary gave them.
  void holdForDisplay(bool busy);

  QString summaryText() const;
  QString nodeCheckResultText() const;
  bool summaryReportsErrors() const { return m_reportsErrors; }

  QPushButton* summaryLink() const { return m_summary; }
  QLabel* nodeCheckResult() const { return m_nodeResult; }
  QPushButton* previousButton() const { return m_previous; }
  QPushButton* nextButton() const { return m_next; }

signals:
  void checkResultsRequested();  // the summary was clicked
  void previousErrorRequested();
  void nextErrorRequested();

private:
  void setSummaryColour(const QColor& colour);
  void applyButtonState();

  QPushButton* m_summary;
  QLabel* m_nodeResult;
  QPushButton* m_previous;
  QPushButton* m_next;
  bool m_reportsErrors = false;
  bool m_busy = false;
};

}  // namespace ostrel::viewer

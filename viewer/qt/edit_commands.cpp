#include "viewer/qt/edit_commands.h"

#include "dialogs/qt/ask_params_form.h"
#include "engine/clsTreeNode.h"
#include "engine/clsXMLViewer.h"
#include "engine/param_keys.h"
#include "platform/ui/prompter.h"
#include "viewer/qt/tree_list_views.h"
#include "viewer/tree_list_rules.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTreeView>

#include <string>
#include <vector>

namespace ostrel::viewer {
namespace {

constexpr int kCaptionCut = 50;

void removeParam(clsTreeNode& node, const KeyRecord* key) {
  if (!node.collParams) return;
  ParamCollection& params = *node.collParams;
  // Positions are 1-based.
  for (std::size_t position = params.count(); position >= 1; --position)
    if (params.keyAt(position) == key->key) params.remove(position);
}

bool plainKey(const QKeyEvent& key) {
  return (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

QString cutCaption(const QString& caption) {
  qsizetype lineBreak = caption.indexOf(QLatin1Char('\r'));
  if (lineBreak < 0) lineBreak = caption.indexOf(QLatin1Char('\n'));
  if (lineBreak >= 0 && lineBreak < kCaptionCut) return caption.left(lineBreak);
  if (caption.size() <= kCaptionCut) return caption;
  const QString first = caption.left(kCaptionCut);
  const QChar next = caption.at(kCaptionCut);
  if (next == QLatin1Char(' ') || next == QLatin1Char('\r') || next == QLatin1Char('\n'))
    return first;
  const qsizetype space = first.lastIndexOf(QLatin1Char(' '));
  return space < 0 ? QString() : first.left(space + 1);
}

EditCommands::EditCommands(clsXMLViewer& engine, TreeListViews& views, QObject* parent)
    : QObject(parent), m_engine(engine), m_views(views) {
  m_asker = [](QString& value) {
    return dialogs::InputBox(value, std::nullopt, QStringLiteral("Введите новое значение элемента"),
                             QString());
  };
  views.tree()->installEventFilter(this);
  views.list()->installEventFilter(this);
  connect(views.tree(), &QTreeView::doubleClicked, this, [this] {
    if (m_enabled && EditTargetSelected(false)) EditSelectedElement();
  });
  connect(views.list(), &QTreeView::doubleClicked, this, [this] {
    if (!m_enabled) return;
    if (isValueImage(selectedRowImage().toStdString()))
      EditSelectedElement();
    else
      GoToLevel(false);
  });
}

EditCommands::~EditCommands() = default;

QString EditCommands::selectedRowImage() const {
  const QTreeView* list = m_views.list();
  const QModelIndex current = list->currentIndex();
  if (!current.isValid() || !list->selectionModel()->isRowSelected(current.row())) return {};
  return m_views.listModel().imageKey(current.row());
}

bool EditCommands::EditTargetSelected(bool bShowMessage) {
  bool selected = false;
  if (m_views.listModel().rowCount() > 0) {
    if (m_views.tree()->hasFocus() && !bShowMessage) {
      const int32_t n = m_views.treeModel().numberOf(m_views.tree()->currentIndex());
      selected = n > 0 && m_views.treeModel().numbering().childCount(n) == 0;
    } else {
      selected = isValueImage(selectedRowImage().toStdString());
    }
  }
  if (!selected && bShowMessage) ui::showMessage("Не отмечен элемент", ui::Icon::Information);
  return selected;
}

void EditCommands::EditSelectedElement() {
  clsTreeNode* item = m_views.SelectedRowNode(-1);
  if (!item) return;
  if (m_beforeModal) m_beforeModal();
  const QModelIndex current = m_views.list()->currentIndex();
  const QString oldValue = m_views.listModel().index(current.row(), 1).data().toString();
  QString proposed = oldValue;
  for (;;) {
    QString entered = proposed;
    if (!m_asker(entered) || entered == oldValue) break;
    std::string value = entered.toStdString();
    std::string errorInfo;
    if (m_engine.CheckParameter(*item, value, true, errorInfo, true)) {
      ApplyElementValue(*item, QString::fromStdString(value));
      break;
    }
    proposed = QString::fromStdString(value);
  }
  if (m_afterModal) m_afterModal();
}

void EditCommands::ApplyElementValue(clsTreeNode& ctnItem, const QString& value) {
  const bool group = ctnItem.Children.count() > 0;
  if (group && !value.isEmpty()) return;
  const bool deleted = value.isEmpty();
  const QTreeView* list = m_views.list();
  const QModelIndex current = list->currentIndex();
  const bool rowShowsItem = current.isValid() &&
                            list->selectionModel()->isRowSelected(current.row()) &&
                            m_views.listModel().indexAt(current.row()) == ctnItem.lIndex;
  if (!group) {
    removeParam(ctnItem, keys::TextValue);
    ctnItem.addParam(keys::TextValue, Value(value.toStdString()));
    if (rowShowsItem) m_views.listModel().setRowValue(current.row(), value);
  }
  removeParam(ctnItem, keys::Deleted);
  if (deleted) ctnItem.addParam(keys::Deleted, Value(true));
  if (rowShowsItem) m_views.listModel().setRowDeleted(current.row(), deleted);
  m_views.treeModel().setDeleted(m_views.treeModel().numbering().numberOf(ctnItem), deleted);
  emit edited();
}

void EditCommands::DeleteSelectedElement() {
  clsTreeNode* item = nullptr;
  if (m_views.tree()->hasFocus()) {
    item = m_views.treeModel().nodeOfNumber(
        m_views.treeModel().numberOf(m_views.tree()->currentIndex()));
  } else {
    item = m_views.SelectedRowNode(-1);
  }
  if (!item) return;
  const QString caption = QString::fromStdString(nodeCaption(*item));
  const QString cut = cutCaption(caption);
  const QString shown = cut.size() < caption.size() ? cut + QStringLiteral(" ...") : cut;
  ui::Message question;
  question.text =
      (QStringLiteral("Удалить элемент <") + shown + QStringLiteral("> ?")).toStdString();
  question.icon = ui::Icon::Question;
  question.buttons = ui::Buttons::YesNo;
  if (ui::prompter().show(question) != ui::Answer::Yes) return;
  if (m_engine.ParameterIsDeleted(*item)) {
    ui::showMessage("Элемент уже отмечен для удаления.", ui::Icon::Information);
    return;
  }
  if (m_engine.ParameterIsRequired(*item)) {
    bool another = false;
    if (const clsTreeNode* parent = item->Parent) {
      std::vector<clsTreeNode*> siblings;
      for (const auto& entry : parent->Children) siblings.push_back(entry.value.get());
      for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] != item) continue;
        for (const std::size_t j : {i - 1, i + 1}) {
          if (j >= siblings.size() || !siblings[j]) continue;  // i - 1 wraps round at 0
          if (!m_engine.ParameterIsDeleted(*siblings[j]) && siblings[j]->sItem == item->sItem)
            another = true;
        }
      }
    }
    if (!another) {
      ui::showMessage("Элемент является обязательным - удаление запрещено", ui::Icon::Information);
      return;
    }
  }
  ApplyElementValue(*item, QString());
}

void EditCommands::GoToLevel(bool up) {
  if (m_views.listModel().rowCount() == 0) return;
  XMLTreeModel& model = m_views.treeModel();
  QModelIndex target;
  if (up) {
    target = m_views.tree()->currentIndex().parent();
  } else if (isGroupImage(selectedRowImage().toStdString())) {
    const int row = m_views.list()->currentIndex().row();
    target =
        m_views.TreeNodeByIndex(model.numbering().numberOfIndex(m_views.listModel().indexAt(row)));
  }
  if (!target.isValid()) return;
  QTreeView* tree = m_views.tree();
  const bool wasExpanded = tree->isExpanded(target);
  tree->selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
  QCoreApplication::processEvents();
  tree->expand(target);
  QCoreApplication::processEvents();
  if (wasExpanded) m_views.FillElementList(target);
  if (m_views.listModel().rowCount() > 0) {
    m_views.list()->selectionModel()->setCurrentIndex(
        m_views.listModel().index(0, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  QCoreApplication::processEvents();
}

void EditCommands::setAllLevelsOpen(bool open) {
  QTreeView* tree = m_views.tree();
  m_views.setExpandingAll(true);
  if (open) {
    tree->expandAll();
    if (tree->currentIndex().isValid()) tree->scrollTo(tree->currentIndex());
  } else {
    tree->collapseAll();
    const QModelIndex first = m_views.TreeNodeByIndex(1);
    if (first.isValid()) {
      tree->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
      m_views.OnNodeClick(first);
    }
  }
  m_views.setExpandingAll(false);
}

bool EditCommands::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() != QEvent::KeyPress || !m_enabled) return QObject::eventFilter(watched, e);
  const auto* key = static_cast<QKeyEvent*>(e);
  if (!plainKey(*key)) return QObject::eventFilter(watched, e);
  if (watched == m_views.tree()) {
    if (isEnter(key->key())) {
      if (EditTargetSelected(false)) EditSelectedElement();
      return true;
    }
    if (key->key() == Qt::Key_Delete) {
      DeleteSelectedElement();
      return true;
    }
  } else if (watched == m_views.list()) {
    switch (key->key()) {
      case Qt::Key_Backspace:
      case Qt::Key_Left:
        GoToLevel(true);
        return true;
      case Qt::Key_Right:
        GoToLevel(false);
        return true;
      case Qt::Key_Delete:
        DeleteSelectedElement();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (isValueImage(selectedRowImage().toStdString()))
          EditSelectedElement();
        else
          GoToLevel(false);
        return true;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, e);
}

}  // namespace ostrel::viewer

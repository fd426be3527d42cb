#pragma once
// The editing commands of the tree and the list: the choice of the element to edit, the new
// value asked for and checked by the engine before it is taken, the value applied to the
// element and its pictures, and the deletion mark with the rule that keeps a required element
// unless another occurrence of it stays beside it. The window connects the keys, the
// double-clicks and its toolbar to these, and learns of each applied edit through edited.

#include <QObject>
#include <QString>

#include <functional>

class QEvent;

namespace ostrel {
class clsTreeNode;
class clsXMLViewer;
}  // namespace ostrel

namespace ostrel::viewer {

class TreeListViews;

// The caption cut to at most 50 characters for the deletion question: the part before the
// first carriage return (else line feed) when that comes within the first 50 characters;
// otherwise a longer caption's first 50 characters, ending at their last space (kept) unless
// the character after them is a space or a line break, and "" when they have no space.
QString cutCaption(const QString& caption);

class EditCommands : public QObject {
  Q_OBJECT
public:
  // Asks for a value: value holds the proposed one and, on confirmation, the entered one.
  using Asker = std::function<bool(QString& value)>;

  // Installs the keys and double-clicks on the views' tree and list; both must outlive this.
  EditCommands(clsXMLViewer& engine, TreeListViews& views, QObject* parent = nullptr);
  ~EditCommands() override;

  // The input dialog; InputBox with the preface "Введите новое значение элемента" unless set.
  void setAsker(Asker asker) { m_asker = std::move(asker); }
  // Run around a modal dialog (the window's topmost state); nothing unless set.
  void setModalHooks(std::function<void()> before, std::function<void()> after) {
    m_beforeModal = std::move(before);
    m_afterModal = std::move(after);
  }
  // While disabled (the window is busy) the keys and double-clicks do nothing.
  void setEnabled(bool enabled) { m_enabled = enabled; }

  // Whether an element that takes a value is selected; with the message on, "Не отмечен
  // элемент" when not. With the message off and the focus in the tree, the tree's selected
  // node counts when it has no children.
  bool EditTargetSelected(bool bShowMessage);
  void EditSelectedElement();
  // An empty value marks the element for deletion; a group takes only that.
  void ApplyElementValue(clsTreeNode& ctnItem, const QString& value);
  void DeleteSelectedElement();
  // Moves one level up, or into the group of the list's selected row.
  void GoToLevel(bool up);
  // Expands (true) or collapses every tree node.
  void setAllLevelsOpen(bool open);

signals:
  // An edit was applied.
  void edited();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QString selectedRowImage() const;

  clsXMLViewer& m_engine;
  TreeListViews& m_views;
  Asker m_asker;
  std::function<void()> m_beforeModal;
  std::function<void()> m_afterModal;
  bool m_enabled = true;
};

}  // namespace ostrel::viewer

#pragma once
// The small text-field interface that the masked and date input work on: the text, the caret
// (0-based, the start of the selection), the selection length, the maximum length and whether
// the field is locked or hidden. Positions and lengths count Unicode characters.

#include <string>

namespace ostrel::dialogs {

class TextField {
public:
  virtual ~TextField() = default;
  virtual std::string text() const = 0;  // UTF-8
  virtual void setText(const std::string& text) = 0;
  virtual int selectionStart() const = 0;
  virtual int selectionLength() const = 0;
  // Puts the caret at start and selects length characters from there.
  virtual void setSelection(int start, int length) = 0;
  virtual int maxLength() const = 0;  // 0: no limit
  virtual void setMaxLength(int length) = 0;
  // Locked (read-only) or hidden: the masked input leaves such a field alone.
  virtual bool isLocked() const = 0;
};

// A field held in memory, for tests and for callers without a window. Setting the text puts
// the caret at its start with nothing selected; the maximum length does not cut the text.
class MemoryTextField : public TextField {
public:
  MemoryTextField() = default;
  explicit MemoryTextField(std::string text, int caret = 0, int selection = 0)
      : m_text(std::move(text)), m_start(caret), m_length(selection) {}

  std::string text() const override { return m_text; }
  void setText(const std::string& text) override {
    m_text = text;
    m_start = 0;
    m_length = 0;
  }
  int selectionStart() const override { return m_start; }
  int selectionLength() const override { return m_length; }
  void setSelection(int start, int length) override {
    m_start = start;
    m_length = length;
  }
  int maxLength() const override { return m_maxLength; }
  void setMaxLength(int length) override { m_maxLength = length; }
  bool isLocked() const override { return m_locked; }
  void setLocked(bool locked) { m_locked = locked; }

private:
  std::string m_text;
  int m_start = 0;
  int m_length = 0;
  int m_maxLength = 0;
  bool m_locked = false;
};

}  // namespace ostrel::dialogs

#pragma once
// The clipboard seam: the text of the system clipboard. The Qt form reads and writes the
// application clipboard; MemoryClipboard keeps the text in the object (tests, headless use).

#include <optional>
#include <string>

namespace ostrel::ui {

class Clipboard {
public:
  virtual ~Clipboard() = default;
  // Whether the clipboard holds text (an empty text counts as text).
  virtual bool hasText() const = 0;
  // The clipboard's text, UTF-8; "" when it holds none.
  virtual std::string text() const = 0;
  virtual void setText(const std::string& text) = 0;
};

// A clipboard of its own; holds nothing until a text is set.
class MemoryClipboard : public Clipboard {
public:
  MemoryClipboard() = default;
  explicit MemoryClipboard(std::string text) : m_text(std::move(text)) {}
  bool hasText() const override { return m_text.has_value(); }
  std::string text() const override { return m_text.value_or(std::string()); }
  void setText(const std::string& text) override { m_text = text; }
  void clear() { m_text.reset(); }

private:
  std::optional<std::string> m_text;
};

}  // namespace ostrel::ui

#pragma once
// A read-only view of the editor's lines, so that the logic that reads the document runs without
// the editor (tests, benchmarks) and on the editor's own buffer in the program.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TextLines {
 public:
  virtual ~TextLines() = default;
  // An empty text has one empty line; a text ending in a line break has an empty last line.
  virtual int lineCount() const = 0;
  // The line's bytes without its line end. index must lie in [0, lineCount()).
  virtual std::string_view line(int index) const = 0;
  // The text from the start of line index to the end, line ends included, as one block; nullopt
  // when the view has no such block (readers then go line by line). Readers of the block end lines
  // at LF only; where that gives another line count than lineCount() (lone CRs), they fall back to
  // line().
  virtual std::optional<std::string_view> textFrom(int /*index*/) const { return std::nullopt; }
};

// Lines of one contiguous buffer (UTF-8 with CR LF or LF line ends). The buffer must outlive the
// view and stay unchanged while it is used.
class BufferLines : public TextLines {
 public:
  // Builds its own table of line starts in one pass.
  explicit BufferLines(std::string_view text);
  explicit BufferLines(const char* text) : BufferLines(std::string_view(text)) {}
  // A view over a temporary string would dangle.
  explicit BufferLines(std::string&&) = delete;
  // Uses a table that the owner of the buffer already keeps (the editor's): lineStart(i) is the
  // byte offset of line i, for i in [0, lineCount).
  BufferLines(std::string_view text, int lineCount, std::function<std::size_t(int)> lineStart);

  int lineCount() const override { return count_; }
  std::string_view line(int index) const override;
  std::optional<std::string_view> textFrom(int index) const override;
  std::string_view text() const { return text_; }

 private:
  std::size_t startOf(int index) const;

  std::string_view text_;
  int count_ = 1;
  std::vector<std::size_t> starts_;
  std::function<std::size_t(int)> lineStart_;
};

// True when the text is empty (one empty line).
bool isEmptyText(const TextLines& lines);

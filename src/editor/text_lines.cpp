/*
 * Serves the lines of one buffer from a table of line starts, either built here by scanning for LF
 * or read through the owner's callback. line() cuts out a line without its line end, and
 * textFrom() hands out the rest of the buffer as one block.
 */
#include "editor/text_lines.h"

#include <cstring>

BufferLines::BufferLines(std::string_view text) : text_(text) {
  starts_.push_back(0);
  const char* base = text.data();
  const char* p = base;
  const char* end = base + text.size();
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!nl) break;
    p = static_cast<const char*>(nl) + 1;
    // A trailing LF adds a start equal to the text's size, so "a\n" gets starts 0 and 2: two
    // lines, the last one empty.
    starts_.push_back(static_cast<std::size_t>(p - base));
  }
  count_ = static_cast<int>(starts_.size());
}

BufferLines::BufferLines(std::string_view text, int lineCount,
                         std::function<std::size_t(int)> lineStart)
    : text_(text), count_(lineCount < 1 ? 1 : lineCount), lineStart_(std::move(lineStart)) {}

std::size_t BufferLines::startOf(int index) const {
  std::size_t s = lineStart_ ? lineStart_(index) : starts_[static_cast<std::size_t>(index)];
  // Clamped so that a callback offset past the buffer yields an empty line instead of a range
  // beyond it.
  return s > text_.size() ? text_.size() : s;
}

std::string_view BufferLines::line(int index) const {
  if (index < 0 || index >= count_) return {};
  std::size_t begin = startOf(index);
  std::size_t end = index + 1 < count_ ? startOf(index + 1) : text_.size();
  if (end < begin) end = begin;
  std::string_view s = text_.substr(begin, end - begin);
  if (index + 1 < count_) {
    // Every line but the last carries its line end (LF, CR LF, or a lone CR in the editor's table).
    if (!s.empty() && s.back() == '\n') s.remove_suffix(1);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
  }
  return s;
}

std::optional<std::string_view> BufferLines::textFrom(int index) const {
  if (index < 0) index = 0;
  // Past the last line the result is an empty block at the buffer's end, not nullopt.
  if (index >= count_) return text_.substr(text_.size());
  return text_.substr(startOf(index));
}

bool isEmptyText(const TextLines& lines) {
  return lines.lineCount() <= 1 && lines.line(0).empty();
}

#pragma once
// The NC program editor: QScintilla in UTF-8. A line break keeps the bytes of its line end, so that
// with CR LF, a new document's line end, it counts as two positions. The window hooks its key, mouse,
// wheel and scroll handling in through callbacks.
#include <Qsci/qsciscintilla.h>

#include <QFont>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QUrl>

#include <functional>
#include <string>

#include "editor/line_end.h"
#include "editor/nc_file.h"
#include "editor/text_lines.h"

class QuietAccessibility;

class NcEditor : public QsciScintilla {
  Q_OBJECT
 public:
  explicit NcEditor(QWidget* parent = nullptr);

  // Replaces the whole text in one step, without undo history, and marks it not modified.
  void setTextUtf8(const std::string& text);
  // The same for a plain file's text, decoded and handed over piece by piece so that no whole copy
  // of it is held beside the control's own; the change is not reported as an edit. false when the
  // file could not be read to its end: the text is then cut short.
  bool loadPlainFile(const std::string& path, const FileSurvey& survey);
  std::string textUtf8() const;
  // The whole text as one contiguous buffer (valid until the next change).
  std::string_view textView() const;
  void appendLineUtf8(const std::string& line);
  // Empties the editor for a new text, whose line end is CR LF.
  void clearText();
  // The document's own line end, which every line break typed, pasted or added takes; the lines
  // already in the text keep theirs.
  void setLineEnd(LineEnd end);
  LineEnd lineEnd() const { return lineEnd_; }
  // Replaces bytes [begin, end) by text as one undo step.
  void replaceRange(long begin, long end, const std::string& text);
  // Replaces the selection (at the caret when nothing is selected) by the whole text, NUL bytes
  // included, as one undo step; the caret stands behind it. Returns where the text now ends: it
  // begins at the former selection's start.
  long replaceSelection(const std::string& text);

  int lineCountAll() const;
  // A line's UTF-8 text without its line end.
  std::string lineTextUtf8(int line) const;
  // Positions are UTF-8 byte positions of the buffer.
  long caretPos() const;
  void setCaretPos(long pos);
  int lineOfPos(long pos) const;
  long lineStartPos(int line) const;
  // Characters between the line's start and the position.
  int columnOfPos(long pos) const;
  int firstVisibleLine() const;
  void setFirstVisibleLine(int line);
  // Whether text is selected, asked of the control itself: the base class keeps a copy that misses
  // changes made while the editor's signals were blocked (a text loaded in one step).
  bool hasSelectedText() const { return SendScintilla(SCI_GETSELECTIONEMPTY) == 0; }
  bool overwriteMode() const;
  // A width of up to 3 pixels is the control's own line caret; a wider caret is drawn here as a
  // block of that width over the character at the caret (the control draws no wider caret).
  void setCaretWidthPixels(int width);
  int caretWidthPixels() const { return caretWidth_; }
  // Where the block caret stands in the viewport (empty while the line caret is in use).
  QRect blockCaretRect() const;

  // A line's number (0-based line) as the gutter shows it: at least five digits, leading zeros.
  static QString lineNumberText(int line);
  // The font of the text and of the line-number gutter; the gutter keeps room for every digit.
  void setEditorFont(const QFont& font);
  QFont editorFont() const { return editorFont_; }
  // The font's height in pixels, whatever unit its size was given in.
  int fontPixelHeight() const;
  // The control can only clear its modified state; a forced "modified" is kept here until the next
  // clear or save point.
  bool isModified() const { return forcedModified_ || QsciScintilla::isModified(); }
  void setModified(bool modified);
  bool canUndo() const;
  void emptyUndoBuffer();
  // The lines of the current text for the logic (valid until the next change).
  BufferLines lines() const;

  // The breakpoint gutter beside the line numbers: one red mark, kept on its line number while the
  // text changes, and a click on the numbers or the mark reported with its 1-based line.
  void setBreakpointMark(int line);   // -1: none
  int breakpointMark() const { return breakpoint_; }
  void setGutterEnabled(bool enable);
  bool gutterEnabled() const { return gutterEnabled_; }
  // Sizes the mark's column for the margins' font; called after a font change.
  void fitGutter();
  std::function<void(int line)> gutterClickHook;

  // Hooks of the window. keyFilter may change a typed character (0 drops it).
  std::function<QChar(QChar)> keyFilter;
  std::function<void(QKeyEvent*, bool down)> keyHook;           // before a key down, after a key up
  std::function<void(QMouseEvent*)> mouseHook;                  // after press and release
  std::function<bool(QWheelEvent*)> wheelHook;                  // true: handled
  std::function<void(int action)> verticalScrollHook;           // after the scroll bar moved the view
  std::function<void(const QList<QUrl>&)> dropHook;             // files dropped on the editor
  // While it holds, the keys that edit the text, select all or use the clipboard do nothing, as the
  // window's edit commands; the keys that move the caret still work.
  std::function<bool()> editLock;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool event(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void beginReplacingText();
  void endReplacingText();
  void placeBreakpointMark();
  void updateLineNumberWidth();
  void paintLineNumbers(const QRegion& region);
  void caretMoved();
  bool isEditingKey(const QKeyEvent* e) const;
  void fitCaretBlink();

  bool forcedModified_ = false;
  LineEnd lineEnd_ = LineEnd::CrLf;
  int breakpoint_ = -1;
  bool gutterEnabled_ = true;
  QFont editorFont_;
  int lineNumberDigits_ = 0;
  int caretWidth_ = 1;
  QRect lastCaretRect_;
  QuietAccessibility* quiet_ = nullptr;
  int caretPeriod_ = 0;   // the control's blink period in ms
};

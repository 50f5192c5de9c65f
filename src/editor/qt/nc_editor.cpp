#include "editor/qt/nc_editor.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QMimeData>
#include <QScrollBar>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include "editor/qt/quiet_accessibility.h"

namespace {
constexpr int kBreakpointMarker = 1;
// The widest caret that the control draws itself.
constexpr int kLineCaretMaxWidth = 3;
// Line numbers show at least this many digits, with leading zeros.
constexpr int kLineNumberDigits = 5;
// Free room left after a loaded text.
constexpr size_t kSpareBytes = 4096;
// Longer caret lines keep the caret lit: each blink repaints the line, and the control's repaint of a
// line walks all of it.
constexpr long kBlinkLineBytes = 64 * 1024;
}  // namespace

NcEditor::NcEditor(QWidget* parent) : QsciScintilla(parent) {
  quiet_ = new QuietAccessibility(this);
  setUtf8(true);
  setLineEnd(LineEnd::CrLf);
  setEolVisibility(false);
  setWrapMode(WrapNone);
  setFrameShape(QFrame::NoFrame);
  setTabIndents(false);
  setIndentationsUseTabs(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
  SendScintilla(SCI_SETMARGINLEFT, 0, 10);
  SendScintilla(SCI_SETMARGINRIGHT, 0, 10);
  // Line-number gutter: the numbers are drawn here, with their leading zeros (the control's own
  // number margin has none); the control only fills the column.
  setMarginType(0, SymbolMargin);
  setMarginLineNumbers(0, false);
  updateLineNumberWidth();
  connect(this, &QsciScintilla::linesChanged, this, &NcEditor::updateLineNumberWidth);
  connect(this, &QsciScintilla::cursorPositionChanged, this, &NcEditor::caretMoved);
  caretPeriod_ = static_cast<int>(SendScintilla(SCI_GETCARETPERIOD));
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &NcEditor::fitCaretBlink);
  // Breakpoint gutter: the mark's column right of the numbers; both take clicks.
  setMarginType(1, SymbolMargin);
  setMarginMarkerMask(1, 1 << kBreakpointMarker);
  markerDefine(Circle, kBreakpointMarker);
  setMarkerForegroundColor(Qt::red, kBreakpointMarker);
  setMarkerBackgroundColor(Qt::red, kBreakpointMarker);
  setMarginSensitivity(0, true);
  setMarginSensitivity(1, true);
  setMarginMarkerMask(0, 0);
  fitGutter();
  connect(this, &QsciScintilla::marginClicked, this, [this](int, int line, Qt::KeyboardModifiers) {
    if (gutterEnabled_ && gutterClickHook) gutterClickHook(line + 1);
  });
  // The mark belongs to the line number, not to the text that moves past it.
  connect(this, &QsciScintilla::linesChanged, this, [this] { placeBreakpointMark(); });
  // The bar reports its action with the thumb already moved but the view not yet: the view goes
  // there first, so that the window's caret rule follows the new view and cannot undo the scroll.
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
    setFirstVisibleLine(verticalScrollBar()->sliderPosition());
    if (verticalScrollHook) verticalScrollHook(action);
  });
}

void NcEditor::setEditorFont(const QFont& font) {
  editorFont_ = font;
  setFont(font);
  setMarginsFont(font);
  lineNumberDigits_ = 0;   // measured anew with this font
  updateLineNumberWidth();
  fitGutter();
  caretMoved();
}

int NcEditor::fontPixelHeight() const { return QFontInfo(editorFont_).pixelSize(); }

QString NcEditor::lineNumberText(int line) { return QString::number(line + 1).rightJustified(kLineNumberDigits, QLatin1Char('0')); }

// The gutter holds every digit of the last line number and one more as its margin.
void NcEditor::updateLineNumberWidth() {
  const int digits = static_cast<int>(lineNumberText(std::max(lineCountAll() - 1, 0)).size());
  if (digits == lineNumberDigits_) return;
  lineNumberDigits_ = digits;
  setMarginWidth(0, QString(digits + 1, QLatin1Char('0')));
}

void NcEditor::paintLineNumbers(const QRegion& region) {
  const int width = static_cast<int>(SendScintilla(SCI_GETMARGINWIDTHN, 0UL));
  const QRect column(0, 0, width, viewport()->height());
  const QRegion area = region & column;
  if (width <= 0 || area.isEmpty()) return;
  const int lineHeight = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, 0UL));
  if (lineHeight <= 0) return;
  QPainter p(viewport());
  p.setClipRegion(area);
  p.setFont(editorFont_);
  const long bgr = SendScintilla(SCI_STYLEGETFORE, static_cast<unsigned long>(STYLE_LINENUMBER));
  p.setPen(QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff));
  // On the text's own base line, as the control draws it.
  const int ascent = static_cast<int>(SendScintilla(SCI_GETEXTRAASCENT)) +
                     static_cast<int>(QFontMetricsF(editorFont_).ascent());
  constexpr int kRightPadding = 3;
  const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
  const int lines = lineCountAll();
  const QRect bounds = area.boundingRect();
  for (int row = bounds.top() / lineHeight; row * lineHeight <= bounds.bottom(); ++row) {
    const long line = SendScintilla(SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(first + row));
    if (line < 0 || line >= lines) break;
    const QString text = lineNumberText(static_cast<int>(line));
    const int x = width - kRightPadding - p.fontMetrics().horizontalAdvance(text);
    p.drawText(QPoint(x, row * lineHeight + ascent), text);
  }
}

QRect NcEditor::blockCaretRect() const {
  if (caretWidth_ <= kLineCaretMaxWidth) return {};
  const long pos = caretPos();
  const int x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos));
  const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos));
  const int h = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(lineOfPos(pos))));
  return QRect(x, y, caretWidth_, h);
}

void NcEditor::caretMoved() {
  const QRect now = blockCaretRect();
  if (now == lastCaretRect_) return;
  if (!lastCaretRect_.isEmpty()) viewport()->update(lastCaretRect_);
  if (!now.isEmpty()) viewport()->update(now);
  lastCaretRect_ = now;
}

void NcEditor::fitCaretBlink() {
  const int line = lineOfPos(caretPos());
  const long length = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)) - lineStartPos(line);
  const long period = length > kBlinkLineBytes ? 0 : caretPeriod_;
  if (SendScintilla(SCI_GETCARETPERIOD) != period) SendScintilla(SCI_SETCARETPERIOD, static_cast<unsigned long>(period));
}

void NcEditor::focusInEvent(QFocusEvent* e) {
  QsciScintilla::focusInEvent(e);
  if (!lastCaretRect_.isEmpty()) viewport()->update(lastCaretRect_);
}

void NcEditor::focusOutEvent(QFocusEvent* e) {
  QsciScintilla::focusOutEvent(e);
  if (!lastCaretRect_.isEmpty()) viewport()->update(lastCaretRect_);
}

void NcEditor::paintEvent(QPaintEvent* e) {
  // A text put in without change reports (a loaded file) has not resized the gutter yet.
  updateLineNumberWidth();
  QsciScintilla::paintEvent(e);
  paintLineNumbers(e->region());
  const QRect caret = blockCaretRect();
  lastCaretRect_ = caret;
  if (caret.isEmpty() || !hasFocus()) return;
  QPainter p(viewport());
  p.setClipRegion(e->region());
  // Inverted, so the character under the block stays readable.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p.fillRect(caret, Qt::white);
}

void NcEditor::setTextUtf8(const std::string& text) {
  beginReplacingText();
  // With its length: a NUL inside the text must not end it.
  SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.c_str());
  endReplacingText();
  quiet_->settle();
}

bool NcEditor::loadPlainFile(const std::string& path, const FileSurvey& survey) {
  // Reported inserts would each be copied whole for listeners and assistive tools.
  const long events = SendScintilla(SCI_GETMODEVENTMASK);
  SendScintilla(SCI_SETMODEVENTMASK, 0UL);
  beginReplacingText();
  // The buffer is made once at its final size: growing it on the way would copy it. The control
  // grows it, copying it whole, as soon as fewer bytes than an insert (or the text's terminating NUL
  // when it is read in one piece) are left free: a little room is kept after the text.
  SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(survey.utf8Bytes + kSpareBytes));
  const bool read = decodePlainFile(path, survey.bytes, [this](std::string_view piece) {
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(piece.size()), piece.data());
  });
  endReplacingText();
  SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(events));
  quiet_->settle();
  return read;
}

void NcEditor::beginReplacingText() {
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_CLEARALL);
}

void NcEditor::endReplacingText() {
  updateLineNumberWidth();
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  SendScintilla(SCI_SETSAVEPOINT);
  forcedModified_ = false;
  breakpoint_ = -1;
}

std::string NcEditor::textUtf8() const { return std::string(textView()); }

std::string_view NcEditor::textView() const {
  long len = SendScintilla(SCI_GETLENGTH);
  const char* p = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
  return p ? std::string_view(p, static_cast<size_t>(len)) : std::string_view{};
}

void NcEditor::appendLineUtf8(const std::string& line) {
  std::string s = line;
  s += lineEndText(lineEnd_);
  SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(s.size()), s.c_str());
  quiet_->settle();
}

void NcEditor::clearText() {
  // Emptying a large text must not copy it into the undo history.
  SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
  SendScintilla(SCI_CLEARALL);
  SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
  SendScintilla(SCI_EMPTYUNDOBUFFER);
  breakpoint_ = -1;
  setLineEnd(LineEnd::CrLf);
  updateLineNumberWidth();
  quiet_->settle();
}

void NcEditor::setLineEnd(LineEnd end) {
  lineEnd_ = end;
  // The control gives a new line and a pasted or dropped text its own line end mode.
  setEolMode(end == LineEnd::Lf ? EolUnix : end == LineEnd::Cr ? EolMac : EolWindows);
}

BufferLines NcEditor::lines() const {
  return BufferLines(textView(), lineCountAll(),
                     [this](int i) { return static_cast<std::size_t>(lineStartPos(i)); });
}

void NcEditor::setBreakpointMark(int line) {
  breakpoint_ = line >= 1 ? line : -1;
  placeBreakpointMark();
}

void NcEditor::placeBreakpointMark() {
  const long mask = 1L << kBreakpointMarker;
  long at = breakpoint_ >= 1 && breakpoint_ <= lineCountAll() ? breakpoint_ - 1 : -1;
  long first = SendScintilla(SCI_MARKERNEXT, 0UL, mask);
  bool alone = first < 0 || SendScintilla(SCI_MARKERNEXT, static_cast<unsigned long>(first + 1), mask) < 0;
  if (first == at && alone) return;
  markerDeleteAll(kBreakpointMarker);
  if (at >= 0) markerAdd(static_cast<int>(at), kBreakpointMarker);
}

void NcEditor::setGutterEnabled(bool enable) {
  gutterEnabled_ = enable;
  setMarginSensitivity(0, enable);
  setMarginSensitivity(1, enable);
}

void NcEditor::fitGutter() { setMarginWidth(1, QStringLiteral("00")); }

void NcEditor::replaceRange(long begin, long end, const std::string& text) {
  SendScintilla(SCI_BEGINUNDOACTION);
  SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(begin), end);
  SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.data());
  SendScintilla(SCI_ENDUNDOACTION);
  quiet_->settle();
}

long NcEditor::replaceSelection(const std::string& text) {
  const long begin = SendScintilla(SCI_GETSELECTIONSTART);
  replaceRange(begin, SendScintilla(SCI_GETSELECTIONEND), text);
  const long end = SendScintilla(SCI_GETTARGETEND);
  setCaretPos(end);
  return end;
}

int NcEditor::lineCountAll() const { return static_cast<int>(SendScintilla(SCI_GETLINECOUNT)); }

std::string NcEditor::lineTextUtf8(int line) const {
  long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  long end = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  if (start < 0 || end < start) return {};
  std::string_view all = textView();
  return std::string(all.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

long NcEditor::caretPos() const { return SendScintilla(SCI_GETCURRENTPOS); }
void NcEditor::setCaretPos(long pos) { SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(pos)); }
int NcEditor::lineOfPos(long pos) const {
  return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
}
long NcEditor::lineStartPos(int line) const {
  return SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}
int NcEditor::columnOfPos(long pos) const {
  long start = lineStartPos(lineOfPos(pos));
  return static_cast<int>(SendScintilla(SCI_COUNTCHARACTERS, static_cast<unsigned long>(start), pos));
}
int NcEditor::firstVisibleLine() const { return static_cast<int>(SendScintilla(SCI_GETFIRSTVISIBLELINE)); }
void NcEditor::setFirstVisibleLine(int line) {
  SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line < 0 ? 0 : line));
}
bool NcEditor::overwriteMode() const { return SendScintilla(SCI_GETOVERTYPE) != 0; }
void NcEditor::setCaretWidthPixels(int width) {
  width = std::max(width, 0);
  if (width == caretWidth_) return;
  caretWidth_ = width;
  const bool block = width > kLineCaretMaxWidth;
  SendScintilla(SCI_SETCARETSTYLE, block ? CARETSTYLE_INVISIBLE : CARETSTYLE_LINE);
  if (!block) SendScintilla(SCI_SETCARETWIDTH, static_cast<unsigned long>(width));
  caretMoved();
  viewport()->update();
}
void NcEditor::setModified(bool modified) {
  forcedModified_ = modified;
  if (!modified) QsciScintilla::setModified(false);
}
bool NcEditor::canUndo() const { return SendScintilla(SCI_CANUNDO) != 0; }
void NcEditor::emptyUndoBuffer() { SendScintilla(SCI_EMPTYUNDOBUFFER); }

// A printable character typed as text. A key held with Alt, Meta or Ctrl alone is a command and
// types nothing, whether a menu or shortcut takes it or not. Ctrl with Alt is how Windows reports
// AltGr; X11 reports it as a group switch and leaves Alt alone.
static bool typesText(const QKeyEvent* e) {
  const QString text = e->text();
  if (text.isEmpty() || !text[0].isPrint()) return false;
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  return mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier);
}

bool NcEditor::isEditingKey(const QKeyEvent* e) const {
  const Qt::KeyboardModifiers mods =
      e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  int key = e->key();
  // The control takes these as Tab and Return with their modifiers.
  if (key == Qt::Key_Backtab) key = Qt::Key_Tab;
  if (key == Qt::Key_Enter) key = Qt::Key_Return;
  if (const QsciCommand* c = const_cast<NcEditor*>(this)->standardCommands()->boundTo(key | mods.toInt())) {
    switch (c->command()) {
      case QsciCommand::Delete: case QsciCommand::DeleteBack: case QsciCommand::DeleteBackNotLine:
      case QsciCommand::DeleteWordLeft: case QsciCommand::DeleteWordRight: case QsciCommand::DeleteWordRightEnd:
      case QsciCommand::DeleteLineLeft: case QsciCommand::DeleteLineRight: case QsciCommand::LineDelete:
      case QsciCommand::LineCut: case QsciCommand::LineCopy: case QsciCommand::LineTranspose:
      case QsciCommand::LineDuplicate: case QsciCommand::SelectAll: case QsciCommand::MoveSelectedLinesUp:
      case QsciCommand::MoveSelectedLinesDown: case QsciCommand::SelectionDuplicate:
      case QsciCommand::SelectionLowerCase: case QsciCommand::SelectionUpperCase: case QsciCommand::SelectionCut:
      case QsciCommand::SelectionCopy: case QsciCommand::Paste: case QsciCommand::Newline:
      case QsciCommand::Formfeed: case QsciCommand::Tab: case QsciCommand::Backtab: case QsciCommand::Undo:
      case QsciCommand::Redo: case QsciCommand::ReverseLines:
        return true;
      default:
        return false;
    }
  }
  return typesText(e);
}

// A change made while an event is handled is reported before the event is done.
bool NcEditor::event(QEvent* e) {
  const bool handled = QsciScintilla::event(e);
  if (quiet_) quiet_->settle();   // null while the editor is being built
  return handled;
}

bool NcEditor::viewportEvent(QEvent* e) {
  const bool handled = QsciScintilla::viewportEvent(e);
  quiet_->settle();
  return handled;
}

void NcEditor::keyPressEvent(QKeyEvent* e) {
  // The window sees the key before the editor acts on it, like a key-down handler.
  if (keyHook) keyHook(e, true);
  if (editLock && editLock() && isEditingKey(e)) {
    e->accept();
    return;
  }
  QString text = e->text();
  if (!text.isEmpty() && text[0].isPrint() && !typesText(e)) {
    // The control would type the character of a key that no command takes.
    QKeyEvent command(e->type(), e->key(), e->modifiers(), QString(), e->isAutoRepeat(), e->count());
    QsciScintilla::keyPressEvent(&command);
    e->setAccepted(command.isAccepted());
    return;
  }
  if (text.size() == 1 && typesText(e) && keyFilter) {
    QChar c = keyFilter(text[0]);
    if (c.isNull()) {
      e->accept();
      return;
    }
    if (c != text[0]) {
      QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(c), e->isAutoRepeat(), e->count());
      QsciScintilla::keyPressEvent(&changed);
      return;
    }
  }
  QsciScintilla::keyPressEvent(e);
}

void NcEditor::keyReleaseEvent(QKeyEvent* e) {
  QsciScintilla::keyReleaseEvent(e);
  if (keyHook) keyHook(e, false);
}

void NcEditor::mousePressEvent(QMouseEvent* e) {
  QsciScintilla::mousePressEvent(e);
  if (mouseHook) mouseHook(e);
}

void NcEditor::mouseReleaseEvent(QMouseEvent* e) {
  QsciScintilla::mouseReleaseEvent(e);
  if (mouseHook) mouseHook(e);
}

void NcEditor::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) {
    e->acceptProposedAction();
    return;
  }
  QsciScintilla::dragEnterEvent(e);
}

void NcEditor::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasUrls()) {
    e->acceptProposedAction();
    return;
  }
  QsciScintilla::dragMoveEvent(e);
}

void NcEditor::dropEvent(QDropEvent* e) {
  // Dropped files go to the window, never into the text.
  if (e->mimeData()->hasUrls()) {
    if (dropHook) dropHook(e->mimeData()->urls());
    e->acceptProposedAction();
    return;
  }
  QsciScintilla::dropEvent(e);
}

void NcEditor::wheelEvent(QWheelEvent* e) {
  if (wheelHook && wheelHook(e)) {
    e->accept();
    return;
  }
  QsciScintilla::wheelEvent(e);
}

#pragma once
// The control's accessibility support turns the byte position of every insert, every delete and
// every caret move into a character offset by counting the characters from the start of the text:
// near the end of a large text that count costs more than anything else the editor does. While no
// assistive technology listens, this keeps that work from running:
// - the editor gets a plain accessible object, so that screen updates find none to inform;
// - the control reports no insert and no delete (its report is what starts the count); the change
//   is noted when the control announces it and reported here, in the control's own terms, as soon
//   as it is done: at the next change, at a save-point change, when the editor's event ends or when
//   the event loop next runs, and whenever settle() is called.
// When assistive technology becomes active the control's own accessibility takes over again.
#include <QObject>

class QsciScintillaBase;

class QuietAccessibility : public QObject {
 public:
  explicit QuietAccessibility(QsciScintillaBase* editor);
  ~QuietAccessibility() override;

  // Reports the change still held back, if any.
  void settle();
  // The control's event mask for listeners of this editor (a caller that changes the mask for a while
  // restores the one it found).
  static unsigned long eventMask();

 private:
  struct Change {
    int type = 0;   // the control's modification flags; 0: none held
    long position = 0;
    long length = 0;
    long linesBefore = 0;
  };
  void applyMode();
  void noted(int position, int type, int length);

  QsciScintillaBase* editor_;
  Change held_;
  bool settlePosted_ = false;

  friend class QuietAccessibilityObserver;
};

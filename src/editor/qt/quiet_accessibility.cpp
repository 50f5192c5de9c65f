#include "editor/qt/quiet_accessibility.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QList>
#include <QPointer>

namespace {
using Sci = QsciScintillaBase;

QList<QuietAccessibility*>& quietEditors() {
  static QList<QuietAccessibility*> all;
  return all;
}

// Whether assistive technology listens, as the platform last told the activation observers.
bool& listening() {
  static bool active = QAccessible::isActive();
  return active;
}

// What the editor stands for while nothing listens: a widget with no text interface, so that the
// control finds no accessible object of its own to update on each screen update.
class PlainEditorAccessible : public QAccessibleWidget {
 public:
  explicit PlainEditorAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) {}
};

QAccessibleInterface* plainEditorFactory(const QString& className, QObject* object) {
  if (listening() || !object || !object->isWidgetType()) return nullptr;
  // Asked with the most derived class first: answering there comes before the control's own factory.
  if (className != QLatin1String(object->metaObject()->className())) return nullptr;
  for (QuietAccessibility* q : quietEditors())
    if (q->parent() == object) return new PlainEditorAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

// The flags a change carries beside its kind.
constexpr int kPerformedFlags = Sci::SC_PERFORMED_USER | Sci::SC_PERFORMED_UNDO | Sci::SC_PERFORMED_REDO |
                                Sci::SC_MULTISTEPUNDOREDO | Sci::SC_LASTSTEPINUNDOREDO;
}  // namespace

// Hands each editor over between the plain and the full accessible object when assistive technology
// comes or goes.
class QuietAccessibilityObserver : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool active) override {
    if (active == listening()) return;
    listening() = active;
    for (QuietAccessibility* q : quietEditors()) {
      q->settle();
      // The object made for the other state is dropped; the next one asked for fits the new state.
      if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(q->editor_))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
      q->applyMode();
    }
  }
};

QuietAccessibility::QuietAccessibility(QsciScintillaBase* editor) : QObject(editor), editor_(editor) {
  static const bool installed = [] {
    // After the control's own factory, which its first editor installed: asked before it.
    QAccessible::installFactory(plainEditorFactory);
    static QuietAccessibilityObserver observer;
    QAccessible::installActivationObserver(&observer);
    return true;
  }();
  (void)installed;
  quietEditors().append(this);
  connect(editor, &Sci::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            noted(position, type, length);
          });
  // The control raises these after the change it follows is made, before it would report it.
  connect(editor, &Sci::SCN_SAVEPOINTLEFT, this, &QuietAccessibility::settle);
  connect(editor, &Sci::SCN_SAVEPOINTREACHED, this, &QuietAccessibility::settle);
  connect(editor, &Sci::SCN_CHARADDED, this, &QuietAccessibility::settle);
  applyMode();
}

QuietAccessibility::~QuietAccessibility() { quietEditors().removeOne(this); }

unsigned long QuietAccessibility::eventMask() {
  if (listening()) return Sci::SC_MODEVENTMASKALL;
  // Inserts and deletes are announced, not reported; their flags would let the reports through.
  return Sci::SC_MODEVENTMASKALL & ~static_cast<unsigned long>(Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT |
                                                              Sci::SC_STARTACTION | Sci::SC_MULTILINEUNDOREDO |
                                                              kPerformedFlags);
}

void QuietAccessibility::applyMode() { editor_->SendScintilla(Sci::SCI_SETMODEVENTMASK, eventMask()); }

void QuietAccessibility::noted(int position, int type, int length) {
  if (!(type & (Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)) || listening()) return;
  settle();   // an announcement ends the change before it
  held_.type = ((type & Sci::SC_MOD_BEFOREINSERT) ? Sci::SC_MOD_INSERTTEXT : Sci::SC_MOD_DELETETEXT) |
               (type & kPerformedFlags);
  held_.position = position;
  held_.length = length;
  held_.linesBefore = editor_->SendScintilla(Sci::SCI_GETLINECOUNT);
  if (!settlePosted_) {
    settlePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          settlePosted_ = false;
          settle();
        },
        Qt::QueuedConnection);
  }
}

void QuietAccessibility::settle() {
  if (!held_.type) return;
  const Change c = held_;
  held_ = {};
  const long linesAdded = editor_->SendScintilla(Sci::SCI_GETLINECOUNT) - c.linesBefore;
  emit editor_->SCN_MODIFIED(static_cast<int>(c.position), c.type, nullptr, static_cast<int>(c.length),
                             static_cast<int>(linesAdded), 0, 0, 0, 0, 0);
}

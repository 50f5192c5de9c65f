// The editor's vertical scroll bar driven with the mouse: the arrows, the track, the thumb and the
// wheel over the bar move the view in their direction by their amount, and the caret follows the
// new view as the second visible line.
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"

namespace {
std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "N" + std::to_string(i) + " G01 X1.\r\n";
  return text;
}

// Where a part of the bar is drawn, in the bar's own coordinates.
QPoint centreOf(QScrollBar* bar, QStyle::SubControl part) {
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.subControls = QStyle::SC_All;
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  opt.upsideDown = bar->invertedAppearance();
  return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar).center();
}

void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
  QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
}  // namespace

class EditorScrollBarTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  RecordingPrompts prompts_;

  std::unique_ptr<TMainForm> formWith(int lines) {
    auto form = std::make_unique<TMainForm>();
    form->resize(800, 600);
    form->show();
    QTest::qWait(10);
    form->RichEdit1->setTextUtf8(numberedLines(lines));
    form->RichEdit1->setCaretPos(0);
    QApplication::processEvents();   // the bar takes the text's range
    return form;
  }
  static int top(const TMainForm& f) { return f.RichEdit1->firstVisibleLine(); }
  // The caret stands at the start of the second visible line, as the panel shows.
  static void caretFollowsTheView(const TMainForm& f) {
    const int line = top(f) + 1;
    QCOMPARE(f.RichEdit1->caretPos(), f.RichEdit1->lineStartPos(line));
    QCOMPARE(f.StatusBar1->panel(1), QString("%1 , 1").arg(line + 1));
  }

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
    OptionValues = TOptionValues{};
  }
  void cleanupTestCase() { setPromptService(nullptr); }

  void arrowsAndTrackClicksMoveTheViewTheirWay() {
    auto form = formWith(1000);
    QScrollBar* bar = form->RichEdit1->verticalScrollBar();
    const int page = bar->pageStep();
    QVERIFY(page > 2);
    form->RichEdit1->setFirstVisibleLine(161);   // line 162 at the top
    struct Step {
      QStyle::SubControl part;
      int clicks;
      int moved;
    } steps[] = {{QStyle::SC_ScrollBarAddLine, 5, 5},
                 {QStyle::SC_ScrollBarSubLine, 2, -2},
                 {QStyle::SC_ScrollBarAddPage, 1, page},
                 {QStyle::SC_ScrollBarSubPage, 2, -2 * page}};
    for (const Step& s : steps) {
      for (int i = 0; i < s.clicks; ++i) {
        const int before = top(*form);
        QTest::mouseClick(bar, Qt::LeftButton, {}, centreOf(bar, s.part));
        QCOMPARE(top(*form) - before, s.moved / s.clicks);
        caretFollowsTheView(*form);
      }
    }
    QCOMPARE(top(*form), 161 + 3 - page);
  }

  void theThumbDraggedToTheMiddleShowsTheMiddle() {
    auto form = formWith(200000);
    QScrollBar* bar = form->RichEdit1->verticalScrollBar();
    const QPoint from = centreOf(bar, QStyle::SC_ScrollBarSlider);
    const QRect groove = [&] {
      QStyleOptionSlider opt;
      opt.initFrom(bar);
      opt.orientation = Qt::Vertical;
      opt.maximum = bar->maximum();
      return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
    }();
    const QPoint to(from.x(), groove.center().y());
    mouse(bar, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 10; ++step)
      mouse(bar, QEvent::MouseMove, from + (to - from) * step / 10, Qt::LeftButton);
    mouse(bar, QEvent::MouseButtonRelease, to, Qt::NoButton);
    // Within a thumb's length of the middle: the bar's own pixel resolution.
    const int middle = bar->maximum() / 2;
    QVERIFY2(std::abs(top(*form) - middle) < bar->maximum() / 20, qPrintable(QString::number(top(*form))));
    QCOMPARE(bar->value(), top(*form));
    caretFollowsTheView(*form);
  }

  void theWheelOverTheBarScrollsDownAndUp() {
    auto form = formWith(1000);
    QScrollBar* bar = form->RichEdit1->verticalScrollBar();
    form->RichEdit1->setFirstVisibleLine(161);
    const int lines = QApplication::wheelScrollLines();
    for (int notch : {-120, -120, 120}) {
      const int before = top(*form);
      const QPoint at = centreOf(bar, QStyle::SC_ScrollBarGroove);
      QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(bar, &wheel);
      QCOMPARE(top(*form) - before, notch < 0 ? lines : -lines);
      caretFollowsTheView(*form);
    }
  }

  // At the top the caret rule keeps the caret on the first line.
  void backAtTheTopTheCaretIsOnTheFirstLine() {
    auto form = formWith(1000);
    QScrollBar* bar = form->RichEdit1->verticalScrollBar();
    form->RichEdit1->setFirstVisibleLine(2);
    for (int i = 0; i < 3; ++i) QTest::mouseClick(bar, Qt::LeftButton, {}, centreOf(bar, QStyle::SC_ScrollBarSubLine));
    QCOMPARE(top(*form), 0);
    QCOMPARE(form->RichEdit1->caretPos(), 0L);
    QCOMPARE(form->StatusBar1->panel(1), QString("1 , 1"));
  }
};

QTEST_MAIN(EditorScrollBarTest)
#include "editor_scroll_bar_test.moc"

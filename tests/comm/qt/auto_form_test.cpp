/*
 * Qt Test for TAutoForm, the dialog that reads the automatic selection number into
 * AutoSelectNumber. A RecordingPrompts answering IDOK replaces the prompt service for the whole
 * run, so each refusal the form raises can be counted and checked. init stores "9" as the prior
 * number, fixes SavedMainBounds, and creates a new form for each test; cleanup deletes it. The
 * tests cover the layout, placement from the saved bounds, which keys the field accepts, how
 * Enter, ON, Cancel and Esc end the dialog, and what the modal Ask returns.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <vector>

#include "comm/auto_select.h"
#include "comm/qt/auto_form.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"
#include "util/window_bounds.h"


class AutoFormTest : public QObject {
  Q_OBJECT
 private:
  RecordingPrompts prompts_{IDOK};
  TAutoForm* form_ = nullptr;

  // Waits until the window is exposed so geometry and focus are real before any check.
  void showForm() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    form_->activateWindow();
  }
  // True only for exactly one prompt with this caption, text, error icon and OK button. The list
  // is cleared either way, so the next check starts empty.
  bool refusedOnce() {
    const bool ok = prompts_.shown.size() == 1 && prompts_.shown[0].caption == "確認" &&
                    prompts_.shown[0].text == "この文字は変更できません｡\n" &&
                    prompts_.shown[0].icon == PromptIcon::Error && prompts_.shown[0].buttons == PromptButtons::Ok;
    prompts_.shown.clear();
    return ok;
  }

 private slots:
  // The variable is removed before the recorder is installed.
  void initTestCase() {
    // The recorder must see every prompt, so the unattended answers are switched off here.
    unsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
  }
  void cleanupTestCase() { setPromptService(nullptr); }
  void init() {
    prompts_.shown.clear();
    // A known prior number, so tests can see whether a refusal or cancel left it as it was.
    AutoSelectNumber.assign(1, '9');
    // Top 100, Left 200, Height 600, Width 400.
    SavedMainBounds = {100, 200, 600, 400};
    form_ = new TAutoForm;
  }
  void cleanup() {
    delete form_;
    form_ = nullptr;
  }

  void looksAsItShould() {
    QCOMPARE(form_->windowTitle(), QString::fromUtf8("自動切替"));
    QCOMPARE(form_->size(), QSize(210, 115));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    QCOMPARE(form_->font().family(), QString::fromUtf8("ＭＳ Ｐゴシック"));
    QCOMPARE(form_->font().pixelSize(), 12);
    QCOMPARE(form_->LabeledEdit1Label->text(), QString::fromUtf8("自動選択番号"));
    QVERIFY(form_->LabeledEdit1Label->geometry().bottom() < form_->LabeledEdit1->geometry().top());
    QCOMPARE(form_->LabeledEdit1->maxLength(), 3);
    QCOMPARE(form_->Label1->text(), QString::fromUtf8("ﾂﾘｰ設定も可です。番号－番号"));
    QVERIFY(form_->Label1->font().bold());
    QCOMPARE(form_->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(form_->Button1->text(), QString::fromUtf8("ＯＮ"));
    QCOMPARE(form_->Button2->text(), QString::fromUtf8("ｷｬﾝｾﾙ"));
    for (QWidget* w : {static_cast<QWidget*>(form_->LabeledEdit1), static_cast<QWidget*>(form_->Label1),
                       static_cast<QWidget*>(form_->Button1), static_cast<QWidget*>(form_->Button2)})
      QVERIFY(QRect(0, 0, 210, 115).contains(w->geometry()));
  }

  // The centre of the saved bounds is (200 + 200, 100 + 300). The frame's top-left is that centre
  // minus half the frame size.
  void centresOnTheSavedBounds() {
    showForm();
    const QSize s = form_->frameGeometry().size();
    QCOMPARE(form_->frameGeometry().top(), 100 + 600 / 2 - s.height() / 2);
    QCOMPARE(form_->frameGeometry().left(), 200 + 400 / 2 - s.width() / 2);
  }

  // For bounds {5, 10, 50, 60}, centring would put the top at 5 + 25 - h/2, which lies above 5 for
  // any frame taller than 50. The form takes the main window's top and left edges instead.
  void nearTheCornerTakesTheMainWindowsEdges() {
    SavedMainBounds = {5, 10, 50, 60};
    showForm();
    QCOMPARE(form_->frameGeometry().top(), 5);
    QCOMPARE(form_->frameGeometry().left(), 10);
  }

  // Text typed before a hide is gone after the next show, and the field has focus.
  void showingEmptiesTheFieldAndFocusesIt() {
    showForm();
    QTest::keyClicks(form_->LabeledEdit1, "12");
    form_->hide();
    showForm();
    QCOMPARE(form_->LabeledEdit1->text(), QString());
    QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(form_->LabeledEdit1));
  }

  // '7' and 'A' each raise one refusal and insert nothing. The field holds at most three
  // characters, and Backspace is accepted without a prompt.
  void onlyDigitsZeroToFiveAndTheDashCanBeTyped() {
    showForm();
    QTest::keyClicks(form_->LabeledEdit1, "7");
    QVERIFY(refusedOnce());
    QTest::keyClicks(form_->LabeledEdit1, "A");
    QVERIFY(refusedOnce());
    QCOMPARE(form_->LabeledEdit1->text(), QString());
    QTest::keyClicks(form_->LabeledEdit1, "1-5");
    QCOMPARE(form_->LabeledEdit1->text(), QString("1-5"));
    QTest::keyClick(form_->LabeledEdit1, '0');  // a fourth character does not fit
    QCOMPARE(form_->LabeledEdit1->text(), QString("1-5"));
    QTest::keyClick(form_->LabeledEdit1, Qt::Key_Backspace);
    QCOMPARE(form_->LabeledEdit1->text(), QString("1-"));
    QVERIFY(prompts_.shown.empty());
  }

  // Enter in an empty field is refused. After a digit, Enter only moves focus to ON. Enter on ON
  // closes the dialog with result 1 and stores the number.
  void enterInAnEmptyFieldIsRefusedAfterANumberItMovesToOn() {
    showForm();
    QTest::keyClick(form_->LabeledEdit1, Qt::Key_Return);
    QVERIFY(refusedOnce());
    QVERIFY(form_->isVisible());
    QTest::keyClicks(form_->LabeledEdit1, "1");
    QTest::keyClick(form_->LabeledEdit1, Qt::Key_Return);
    QVERIFY(prompts_.shown.empty());
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->focusWidget(), static_cast<QWidget*>(form_->Button1));
    QTest::keyClick(form_->Button1, Qt::Key_Return);
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), 1);
    QCOMPARE(AutoSelectNumber, std::string("1"));
  }

  // ON accepts an empty field and stores the empty text. The engine then treats that empty number
  // as a failed entry.
  void onWithAnEmptyFieldStoresTheEmptyText() {
    showForm();
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QCOMPARE(form_->result(), 1);
    QCOMPARE(AutoSelectNumber, std::string());
  }

  // setText goes around the key filter, so ON checks the whole text. "1a" is refused and the
  // number stays "9"; "2-3" is accepted.
  void pastedTextIsRefusedWhenOnIsPressed() {
    showForm();
    form_->LabeledEdit1->setText("1a");  // as a paste would put it there
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(refusedOnce());
    QVERIFY(form_->isVisible());
    QCOMPARE(AutoSelectNumber, std::string("9"));
    form_->LabeledEdit1->setText("2-3");
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QCOMPARE(form_->result(), 1);
    QCOMPARE(AutoSelectNumber, std::string("2-3"));
  }

  // Cancel and Esc both close with result 2 and leave "9" in place, without any prompt.
  void cancelAndEscKeepTheLastNumber() {
    showForm();
    QTest::keyClicks(form_->LabeledEdit1, "3");
    QTest::mouseClick(form_->Button2, Qt::LeftButton);
    QCOMPARE(form_->result(), 2);
    showForm();
    QTest::keyClicks(form_->LabeledEdit1, "4");
    QTest::keyClick(form_->LabeledEdit1, Qt::Key_Escape);
    QVERIFY(!form_->isVisible());
    QCOMPARE(form_->result(), 2);
    QCOMPARE(AutoSelectNumber, std::string("9"));
    QVERIFY(prompts_.shown.empty());
  }

  // Ask runs the dialog's own event loop. A zero-delay single shot queued before the call runs
  // inside that loop. ON yields the typed number, and Cancel yields an empty optional.
  void askReturnsTheNumberOrNothing() {
    QTimer::singleShot(0, form_, [this] {
      QTest::keyClicks(form_->LabeledEdit1, "5");
      form_->Button1->click();
    });
    QCOMPARE(form_->Ask(), std::optional<std::string>("5"));
    QTimer::singleShot(0, form_, [this] { form_->Button2->click(); });
    QCOMPARE(form_->Ask(), std::optional<std::string>());
  }
};

QTEST_MAIN(AutoFormTest)
#include "auto_form_test.moc"

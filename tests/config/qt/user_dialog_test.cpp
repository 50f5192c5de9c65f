/*
 * Exercises the TUser dialog through Qt Test, with a recording prompt service standing in for
 * message boxes. Before each test the shared OptionValues, SavedMainBounds and IniPath globals are
 * reset and the INI file is deleted, so a fresh dialog reads defaults. The tests check captions,
 * fixed size, layout and tab order. They then cover how showing centres the dialog and fills the
 * edits, what the three buttons store, how the mask fields filter keys, how Return and Escape are
 * handled, and how the position is written to the INI on close.
 */
#include "config/qt/user_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include "config/file_types.h"
#include "config/ini_file.h"
#include "config/main_ini.h"
#include "config/options.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"
#include "util/window_bounds.h"


class UserDialogTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  // Constructed with IDOK; its shown list is what the mask tests inspect for caption, text, icon
  // and buttons, and it is cleared in init.
  RecordingPrompts fakePrompts{IDOK};
  // Created in init after the globals are reset and deleted in cleanup, so each test's dialog sees
  // only that test's settings.
  TUser* dialog = nullptr;

  // Key clicks and hasFocus checks need an active window, so this waits for activation before any
  // test touches the dialog.
  void showDialog() {
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
  }

 private slots:
  void initTestCase() {
    qunsetenv("TESVOV3_PROMPTS");  // the fake answers and records
    setPromptService(&fakePrompts);
  }
  // Unhooks the fake before the test object, which owns fakePrompts, is destroyed.
  void cleanupTestCase() { setPromptService(nullptr); }

  void init() {
    OptionValues = TOptionValues{};
    // The centring test reads these as top, left, height, width: y is centred on 100 + 471/2 = 335
    // and x on 200 + 601/2 = 500.
    SavedMainBounds = TWindowBounds{100, 200, 471, 601};
    IniPath = dir.filePath("TesvoV3.INI").toStdString();
    // Removing the file means the position-on-close test starts from only what it writes itself.
    QFile::remove(QString::fromStdString(IniPath));
    fakePrompts.shown.clear();
    dialog = new TUser;
  }
  void cleanup() {
    delete dialog;
    dialog = nullptr;
  }

  void layoutAndCaptions() {
    QCOMPARE(dialog->windowTitle(), QString("ﾕｰｻﾞ定義"));
    QCOMPARE(dialog->LabeledEdit1Label->text(), QString("ﾕｰｻﾞ定義１(表示名)"));
    QCOMPARE(dialog->LabeledEdit2Label->text(), QString("拡張子"));
    QCOMPARE(dialog->LabeledEdit3Label->text(), QString("ﾕｰｻﾞ定義２(表示名)"));
    QCOMPARE(dialog->LabeledEdit4Label->text(), QString("拡張子"));
    QCOMPARE(dialog->Button1->text(), QString("変更"));
    QCOMPARE(dialog->Button2->text(), QString("中止"));
    QCOMPARE(dialog->Button3->text(), QString("戻る"));
    // Equal minimum and maximum size keeps the dialog from being resized; the next check asserts
    // there is no close button.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
    // Names on the left with their masks on the right; buttons in a row below.
    QVERIFY(dialog->LabeledEdit2->x() > dialog->LabeledEdit1->x() + dialog->LabeledEdit1->width() - 1);
    QCOMPARE(dialog->LabeledEdit2->y(), dialog->LabeledEdit1->y());
    QVERIFY(dialog->LabeledEdit3->y() > dialog->LabeledEdit1->y());
    QCOMPARE(dialog->Button1->y(), dialog->Button3->y());
    QVERIFY(dialog->Button1->y() > dialog->LabeledEdit4->y());
    // Tab order.
    QWidget* order[] = {dialog->LabeledEdit1, dialog->LabeledEdit2, dialog->LabeledEdit3, dialog->LabeledEdit4,
                        dialog->Button1,      dialog->Button2,      dialog->Button3};
    // Labels are skipped by walking past widgets without TabFocus, so the seven tab stops are
    // compared as six consecutive pairs.
    for (int i = 0; i + 1 < 7; ++i) {
      QWidget* next = order[i]->nextInFocusChain();
      while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
      QCOMPARE(next, order[i + 1]);
    }
  }

  void showCentresOnTheMainWindowAndFills() {
    OptionValues.User1Name = "形状";
    OptionValues.User2Mask = "*.nc2";
    showDialog();
    // Integer division on both halves, e.g. a height of 200 gives 100 + 235 - 100 = 235.
    QCOMPARE(dialog->y(), 100 + 471 / 2 - dialog->height() / 2);
    QCOMPARE(dialog->x(), 200 + 601 / 2 - dialog->width() / 2);
    QCOMPARE(dialog->LabeledEdit1->text(), QString("形状"));
    // User1Mask was left unset, so its default shows; User2Name likewise shows its default.
    QCOMPARE(dialog->LabeledEdit2->text(), QString("*.*"));
    QCOMPARE(dialog->LabeledEdit3->text(), QString("ﾕｰｻﾞ2"));
    QCOMPARE(dialog->LabeledEdit4->text(), QString("*.nc2"));
  }

  void negativePlacementFallsBackToTheSavedEdges() {
    // A 20x30 main window is smaller than the dialog, so centring would go negative; the dialog
    // then sits at the saved top 10 and left 5.
    SavedMainBounds = TWindowBounds{10, 5, 20, 30};
    showDialog();
    QCOMPARE(dialog->y(), 10);
    QCOMPARE(dialog->x(), 5);
  }

  void changeStoresWithTheMaskRuleAndDefaults() {
    showDialog();
    dialog->LabeledEdit1->clear();
    dialog->LabeledEdit2->clear();
    dialog->LabeledEdit3->clear();
    // Cleared names take the numbered default names, a cleared mask becomes *.*, and a bare
    // extension such as nc2 gains a *. prefix.
    dialog->LabeledEdit4->setText("nc2");
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(OptionValues.User1Name, std::string("ﾕｰｻﾞ定義1"));
    QCOMPARE(OptionValues.User1Mask, std::string("*.*"));
    QCOMPARE(OptionValues.User2Name, std::string("ﾕｰｻﾞ定義2"));
    QCOMPARE(OptionValues.User2Mask, std::string("*.nc2"));
    // The file filter lists each user type as name(mask)|mask, so the stored default name and mask
    // appear there.
    QVERIFY(config::buildFileFilter(OptionValues).find("|ﾕｰｻﾞ定義1(*.*)|*.*|") != std::string::npos);

    showDialog();
    // A mask already starting with *. is stored as typed, without a second prefix.
    dialog->LabeledEdit2->setText("*.abc");
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    QCOMPARE(OptionValues.User1Mask, std::string("*.abc"));
  }

  void cancelAndBackStoreNothing() {
    showDialog();
    dialog->LabeledEdit1->setText("edited");
    QTest::mouseClick(dialog->Button2, Qt::LeftButton);  // 中止
    QVERIFY(!dialog->isVisible());
    QCOMPARE(OptionValues.User1Name, std::string("ﾕｰｻﾞ1"));
    // Cancelling also puts the stored value back in the edit, without showing the dialog again.
    QCOMPARE(dialog->LabeledEdit1->text(), QString("ﾕｰｻﾞ1"));

    showDialog();
    dialog->LabeledEdit3->setText("edited");
    QTest::mouseClick(dialog->Button3, Qt::LeftButton);  // 戻る
    QVERIFY(!dialog->isVisible());
    QCOMPARE(OptionValues.User2Name, std::string("ﾕｰｻﾞ2"));
    showDialog();
    // Back hides without storing; showing again refills the edit from OptionValues.
    QCOMPARE(dialog->LabeledEdit3->text(), QString("ﾕｰｻﾞ2"));
  }

  void maskFieldRefusesCharactersWithTheMessage() {
    showDialog();
    for (QLineEdit* mask : {dialog->LabeledEdit2, dialog->LabeledEdit4}) {
      mask->clear();
      mask->setFocus();
      fakePrompts.shown.clear();
      // Each refused character raises one error prompt and is dropped, so "a;b" becomes "ab" with
      // one prompt.
      QTest::keyClicks(mask, "a;b");
      QCOMPARE(mask->text(), QString("ab"));
      QCOMPARE(fakePrompts.shown.size(), size_t(1));
      QCOMPARE(fakePrompts.shown[0].caption, std::string("確認"));
      QCOMPARE(fakePrompts.shown[0].text, std::string("この文字は拡張子に使えません｡\n/:,;?<>|"));
      QVERIFY(fakePrompts.shown[0].icon == PromptIcon::Error);
      QVERIFY(fakePrompts.shown[0].buttons == PromptButtons::Ok);

      fakePrompts.shown.clear();
      QTest::keyClicks(mask, "/:,?<>|");
      // All seven remaining refused characters each prompt once; * and . are accepted, and
      // Backspace neither prompts nor is refused, so "ab*.x" minus x leaves "ab*.".
      QCOMPARE(fakePrompts.shown.size(), size_t(7));
      QTest::keyClicks(mask, "*.x");
      QTest::keyClick(mask, Qt::Key_Backspace);
      QCOMPARE(mask->text(), QString("ab*."));
      QCOMPARE(fakePrompts.shown.size(), size_t(7));
    }
    // Name fields take every character.
    dialog->LabeledEdit1->clear();
    QTest::keyClicks(dialog->LabeledEdit1, "a;b");
    QCOMPARE(dialog->LabeledEdit1->text(), QString("a;b"));
  }

  void enterMovesToTheChangeButton() {
    showDialog();
    dialog->LabeledEdit2->setText("nc2");
    dialog->LabeledEdit2->setFocus();
    // Return in a non-empty mask applies the *. rule and moves focus to the change button without
    // closing the dialog.
    QTest::keyClick(dialog->LabeledEdit2, Qt::Key_Return);
    QCOMPARE(dialog->LabeledEdit2->text(), QString("*.nc2"));
    QVERIFY(dialog->Button1->hasFocus());
    QVERIFY(dialog->isVisible());

    dialog->LabeledEdit4->clear();
    dialog->LabeledEdit4->setFocus();
    QTest::keyClick(dialog->LabeledEdit4, Qt::Key_Return);  // empty: nothing
    QVERIFY(dialog->LabeledEdit4->hasFocus());
    QCOMPARE(dialog->LabeledEdit4->text(), QString());
    QVERIFY(dialog->isVisible());

    dialog->LabeledEdit3->clear();
    dialog->LabeledEdit3->setFocus();
    QTest::keyClick(dialog->LabeledEdit3, Qt::Key_Enter);  // names: always
    QVERIFY(dialog->Button1->hasFocus());
    QVERIFY(dialog->isVisible());
    // Moving focus with Return stores nothing; OptionValues still equals the defaults.
    QCOMPARE(OptionValues, TOptionValues{});

    // Escape does not close the dialog.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
  }

  void closeWritesItsPositionAndKeepsTheRest() {
    // A CRLF INI with an unrelated [Main] key checks that writing UserPos keeps other sections
    // intact.
    std::string before = "[Main]\r\nTop=3\r\n";
    QFile f(QString::fromStdString(IniPath));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(before.data(), qint64(before.size()));
    f.close();
    showDialog();
    int x = dialog->x(), y = dialog->y();
    QTest::mouseClick(dialog->Button3, Qt::LeftButton);
    config::IniFile ini(IniPath);
    // Closing with Back writes the dialog's current x and y as UserPos Left and Top.
    QCOMPARE(ini.readInteger("UserPos", "Left", -1), x);
    QCOMPARE(ini.readInteger("UserPos", "Top", -1), y);
    QCOMPARE(ini.readInteger("Main", "Top", -1), 3);
  }
};

// The moc include is required because the Q_OBJECT test class is defined in this .cpp file.
QTEST_MAIN(UserDialogTest)
#include "user_dialog_test.moc"

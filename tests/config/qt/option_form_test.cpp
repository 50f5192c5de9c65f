/*
 * Exercises TOptionForm, which edits the global OptionValues through a 22-row, two-column table
 * built from the option rows: rows 3 and 4 take free text and the rest hold a Y/N pick list. init
 * resets OptionValues, sets SavedMainBounds for centring, points IniPath into a temporary folder
 * and deletes the file there, so each test starts from defaults and sees only what the form
 * writes. Prompts go to a RecordingPrompts, so the close question is answered without a window.
 * The tests cover layout and column alignment, filling at show, what counts as a change and
 * enables Button1, applying, and closing either way.
 */
#include "config/qt/option_form.h"

#include <QComboBox>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <fstream>

#include "config/ini_file.h"
#include "config/main_ini.h"
#include "config/option_rows.h"
#include "config/options.h"
#include "support/recording_prompts.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/window_bounds.h"

class OptionFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home;
  // Answers each prompt with the value in answer and keeps every shown prompt in shown; init
  // resets both.
  RecordingPrompts fakePrompts{IDYES};
  // Created in init and deleted in cleanup, so every test starts from a fresh form.
  TOptionForm* dialog = nullptr;

  void showDialog() {
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
  }
  // setCurrentIndex alone does not emit activated, so it is emitted by hand to run the form's
  // handler for a user's choice.
  void choose(int row, const QString& text) {
    QComboBox* pick = dialog->pickList(row);
    const int i = pick->findText(text);
    pick->setCurrentIndex(i);
    emit pick->activated(i);
  }

 private slots:
  void initTestCase() {
    qunsetenv("TESVOV3_PROMPTS");
    setPromptService(&fakePrompts);
  }
  void cleanupTestCase() { setPromptService(nullptr); }

  void init() {
    OptionValues = TOptionValues{};
    // The bounds read top, left, height, width, as the centring check in
    // showFillsFromTheOptionsAndCentres shows.
    SavedMainBounds = TWindowBounds{50, 60, 700, 900};
    IniPath = home.filePath("TesvoV3.INI").toStdString();
    // Removing the INI lets each test see only what the form writes.
    QFile::remove(QString::fromStdString(IniPath));
    fakePrompts.shown.clear();
    fakePrompts.answer = IDYES;
    dialog = new TOptionForm;
  }
  void cleanup() {
    dialog->hide();
    delete dialog;
    dialog = nullptr;
  }

  void layoutRowsAndPickLists() {
    showDialog();
    QCOMPARE(dialog->windowTitle(), QString("ｵﾌﾟｼｮﾝ設定"));
    QCOMPARE(dialog->size(), QSize(502, 476));
    QCOMPARE(dialog->Button1->text(), QString("変更"));
    QCOMPARE(dialog->Button2->text(), QString("戻る"));
    QTableWidget* t = dialog->ValueListEditor1;
    QCOMPARE(t->geometry(), QRect(10, 10, 480, 425));
    QCOMPARE(t->rowCount(), 22);
    QCOMPARE(t->columnWidth(0), 419);
    QCOMPARE(t->columnWidth(1), 45);
    QVERIFY(t->horizontalHeader()->isHidden());
    // Every row is in view without scrolling.
    QVERIFY(t->rowViewportPosition(21) + t->rowHeight(21) <= t->viewport()->height());
    // Rows 3 and 4 are edited as text in the cell; every other row gets a read-only Y/N pick list.
    for (int r = 0; r < 22; ++r) {
      const QString key = t->item(r, 0)->text();
      QCOMPARE(cp932::toCp932(key.toStdString()).size(), size_t(58));
      QVERIFY(!(t->item(r, 0)->flags() & Qt::ItemIsEditable));
      if (r == 3 || r == 4) {
        QVERIFY(!dialog->pickList(r));
        QVERIFY(t->item(r, 1)->flags() & Qt::ItemIsEditable);
      } else {
        QComboBox* pick = dialog->pickList(r);
        QVERIFY(pick);
        QVERIFY(!pick->isEditable());
        QCOMPARE(pick->count(), 2);
        QCOMPARE(pick->itemText(0), QString("Y"));
        QCOMPARE(pick->itemText(1), QString("N"));
        QVERIFY(key.endsWith("(Y/N)"));
      }
    }
    QVERIFY(t->item(21, 0)->text().startsWith("(編集)ﾀｲﾄﾙはﾌﾙﾊﾟｽ名で表示/Y:ﾌｧｲﾙ名のみ表示"));
  }

  void yesNoColumnLinesUpAfterEveryCaption() {
    showDialog();
    QTableWidget* t = dialog->ValueListEditor1;
    const QImage shot = t->viewport()->grab().toImage();
    // A device pixel ratio of 1 keeps grabbed pixels and widget coordinates in step.
    QCOMPARE(shot.devicePixelRatio(), 1.0);
    // Marks each column of r that holds any pixel darker than grey 150.
    const auto inkColumns = [](const QImage& image, const QRect& r) {
      std::vector<bool> ink(static_cast<size_t>(r.width()), false);
      for (int x = 0; x < r.width(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
          if (qGray(image.pixel(r.left() + x, y)) < 150) ink[static_cast<size_t>(x)] = true;
      return ink;
    };
    const auto lastInk = [](const std::vector<bool>& ink) {
      for (int x = int(ink.size()) - 1; x >= 0; --x)
        if (ink[static_cast<size_t>(x)]) return x;
      return -1;
    };
    // The ink width of "(Y/N)" drawn alone in the list's font.
    QImage alone(200, 40, QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
      QPainter p(&alone);
      p.setFont(t->font());
      p.setPen(Qt::black);
      p.drawText(QRect(10, 0, 190, 40), Qt::AlignLeft | Qt::AlignVCenter, "(Y/N)");
    }
    const std::vector<bool> yn = inkColumns(alone, alone.rect());
    const int ynWidth = lastInk(yn) - int(std::find(yn.begin(), yn.end(), true) - yn.begin()) + 1;
    // At least one blank between a caption and "(Y/N)".
    const int gap = QFontMetrics(t->font()).horizontalAdvance(' ');
    QVERIFY(ynWidth > 10 && gap >= 4);

    // Keys are padded by CP932 byte count, so the ends of "(Y/N)" line up only when the list font
    // draws text in step with those bytes; right is the last inked column of the first switch row,
    // and every later switch row must match it.
    int right = -1;
    for (int r = 0; r < 22; ++r) {
      if (!dialog->pickList(r)) continue;
      // The cell is trimmed by a pixel or two at its edges to keep grid lines out of the ink scan.
      const QRect cell = t->visualRect(t->model()->index(r, 0)).adjusted(0, 1, -2, -2);
      const std::vector<bool> ink = inkColumns(shot, cell);
      const int last = lastInk(ink);
      if (right < 0) right = last;
      QVERIFY2(last == right, qPrintable(QString("row %1 ends at %2, row 0 at %3").arg(r).arg(last).arg(right)));
      // E.g. last = 400 and ynWidth = 30 give start = 371, so with a gap of 5 columns 366 to 370
      // must be blank.
      const int start = last - ynWidth + 1;
      for (int x = start - gap; x < start; ++x)
        QVERIFY2(!ink[static_cast<size_t>(x)], qPrintable(QString("row %1 has no gap before (Y/N)").arg(r)));
    }
  }

  void showFillsFromTheOptionsAndCentres() {
    OptionValues.ShowMetres = "Y";
    OptionValues.ExcludedPort1 = "COM4";
    OptionValues.Dc3Is93 = "y";  // neither "Y" nor "N": kept as it is
    showDialog();
    // Centred on the main window: 60 + 900/2 - 502/2 = 259 and 50 + 700/2 - 476/2 = 162.
    QCOMPARE(dialog->x(), 60 + 450 - 251);
    QCOMPARE(dialog->y(), 50 + 350 - 238);
    QCOMPARE(dialog->pickList(0)->currentText(), QString("Y"));
    QCOMPARE(dialog->pickList(1)->currentText(), QString("N"));
    QCOMPARE(dialog->value(3), std::string("COM4"));
    QCOMPARE(dialog->value(4), std::string(""));
    QCOMPARE(dialog->value(5), std::string("y"));
    // No item matches "y", so the pick list has no selection while the cell keeps the text, and
    // applying leaves it as read.
    QCOMPARE(dialog->pickList(5)->currentIndex(), -1);
    QCOMPARE(dialog->ValueListEditor1->currentRow(), 0);
    QCOMPARE(dialog->ValueListEditor1->currentColumn(), 1);
    QVERIFY(!dialog->Button1->isEnabled());
    dialog->Button1Click();
    QCOMPARE(OptionValues.Dc3Is93, std::string("y"));
  }

  void typingIntoASwitchRowChangesNothing() {
    showDialog();
    QComboBox* pick = dialog->pickList(21);
    pick->setFocus();
    // Typing into a closed, non-editable pick list only moves between Y and N; the cell itself
    // refuses the key, and nothing counts as a change.
    QTest::keyClicks(pick, "YyN");
    QCOMPARE(pick->currentText(), QString("N"));
    dialog->ValueListEditor1->setCurrentCell(21, 1);
    dialog->ValueListEditor1->setFocus();
    QTest::keyClicks(dialog->ValueListEditor1, "Y");
    QCOMPARE(dialog->value(21), std::string("N"));
    QVERIFY(!dialog->Button1->isEnabled());
    // The port rows take free typing.
    dialog->ValueListEditor1->item(3, 1)->setText("com3");
    QVERIFY(dialog->Button1->isEnabled());
  }

  void applyCopiesEveryRowAndStaysOpen() {
    showDialog();
    choose(0, "Y");
    choose(17, "Y");
    QVERIFY(dialog->Button1->isEnabled());
    dialog->ValueListEditor1->item(4, 1)->setText("/dev/ttyUSB0");
    // Applying copies every row into OptionValues, disables the button until the next edit and
    // leaves the form open.
    dialog->Button1->click();
    QVERIFY(!dialog->Button1->isEnabled());
    QVERIFY(dialog->isVisible());
    QCOMPARE(OptionValues.ShowMetres, std::string("Y"));
    QCOMPARE(OptionValues.FDecimalItem, std::string("Y"));
    QCOMPARE(OptionValues.ExcludedPort2, std::string("/dev/ttyUSB0"));
    QVERIFY(!QFile::exists(QString::fromStdString(IniPath)));  // nothing written but at the close
  }

  void minimiseAndRestoreKeepsUnsavedEdits() {
    showDialog();
    choose(21, "Y");
    dialog->ValueListEditor1->item(3, 1)->setText("COM5");
    dialog->showMinimized();
    QTRY_VERIFY(dialog->isMinimized());
    dialog->showNormal();
    QTRY_VERIFY(!dialog->isMinimized());
    QCOMPARE(dialog->value(21), std::string("Y"));
    QCOMPARE(dialog->pickList(21)->currentText(), QString("Y"));
    QCOMPARE(dialog->value(3), std::string("COM5"));
    QVERIFY(dialog->Button1->isEnabled());
    // Answering No to the close question applies the pending edits before closing.
    fakePrompts.answer = IDNO;
    dialog->close();
    QCOMPARE(fakePrompts.shown.size(), size_t(1));
    QCOMPARE(OptionValues.TitleFileNameOnly, std::string("Y"));
    QCOMPARE(OptionValues.ExcludedPort1, std::string("COM5"));
  }

  void typingInAPortRowIsAChange() {
    for (const int answer : {IDNO, IDYES}) {
      OptionValues = TOptionValues{};
      fakePrompts.shown.clear();
      fakePrompts.answer = answer;
      showDialog();
      QTableWidget* t = dialog->ValueListEditor1;
      t->setCurrentCell(3, 1);
      // The cell editor is open, so the typed text is not yet committed to the item, yet value and
      // the button state already follow it.
      t->editItem(t->item(3, 1));
      auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      QVERIFY(editor);
      QTest::keyClicks(editor, "COM8");
      // Still in the cell: 変更 is enabled and 変更 takes the typed text.
      QVERIFY(dialog->Button1->isEnabled());
      QCOMPARE(dialog->value(3), std::string("COM8"));
      // Left puts the cursor before 8 and Backspace deletes M, so COM8 becomes CO8, and 9 then
      // makes CO98.
      QTest::keyClick(editor, Qt::Key_Left);
      QTest::keyClick(editor, Qt::Key_Backspace);
      QTest::keyClicks(editor, "9");
      QCOMPARE(editor->text(), QString("CO98"));
      dialog->close();  // the close box, the cell still open
      QCOMPARE(fakePrompts.shown.size(), size_t(1));
      // No keeps the open editor's text; Yes closes without saving and leaves the default empty
      // port.
      QCOMPARE(OptionValues.ExcludedPort1, std::string(answer == IDNO ? "CO98" : ""));
    }
    showDialog();
    QTableWidget* t = dialog->ValueListEditor1;
    t->setCurrentCell(4, 1);
    t->editItem(t->item(4, 1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, "/dev/ttyAMA0");
    // A mouse click on the apply button takes the still-open editor's text.
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    QCOMPARE(OptionValues.ExcludedPort2, std::string("/dev/ttyAMA0"));
    QVERIFY(!dialog->Button1->isEnabled());
  }

  void closeQuestionBothWays() {
    // No change: no question; only [OptionPos] is written.
    showDialog();
    dialog->Button2->click();
    QVERIFY(fakePrompts.shown.empty());
    config::IniFile ini(IniPath);
    // Closing records the form's position under [OptionPos] even when nothing changed.
    QCOMPARE(ini.readInteger("OptionPos", "Left", -1), dialog->x());
    QCOMPARE(ini.readInteger("OptionPos", "Top", -1), dialog->y());
    QVERIFY(!ini.sectionExists("Options"));

    // Yes: the previous value stays, and the next show presents it.
    showDialog();
    choose(21, "Y");
    fakePrompts.answer = IDYES;
    dialog->close();
    QCOMPARE(fakePrompts.shown.size(), size_t(1));
    QCOMPARE(fakePrompts.shown[0].caption, std::string("ｵﾌﾟｼｮﾝ設定"));
    QCOMPARE(fakePrompts.shown[0].text, std::string("ｵﾌﾟｼｮﾝ設定が変更されています｡\n保存せずに終了しますか？"));
    QCOMPARE(fakePrompts.shown[0].buttons, PromptButtons::YesNo);
    QCOMPARE(fakePrompts.shown[0].icon, PromptIcon::Information);
    // Yes closes without applying, so the option keeps its default N and the next show presents N
    // again.
    QCOMPARE(OptionValues.TitleFileNameOnly, std::string("N"));
    showDialog();
    QCOMPARE(dialog->pickList(21)->currentText(), QString("N"));

    // No: applied first.
    choose(21, "Y");
    fakePrompts.answer = IDNO;
    dialog->Button2->click();
    // LastAnswer keeps the answer given to the last prompt.
    QCOMPARE(LastAnswer, int(IDNO));
    QCOMPARE(OptionValues.TitleFileNameOnly, std::string("Y"));
  }
};

QTEST_MAIN(OptionFormTest)
#include "option_form_test.moc"

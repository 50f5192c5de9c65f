/*
 * Checks a helper that takes over a QComboBox: it sets the box's font, view and model, fills the
 * rows from ProgramItem vectors and selects rows by index. Each row's text is the item's line, at
 * least five digits wide, then its mark, then its name. setItems with a starting index changes
 * only the rows from that index on and keeps the selection before it, while setItems without one
 * resets the model. Selecting from code emits neither activated() nor currentIndexChanged(), and a
 * key press by the user emits activated().
 */
#include "editor/qt/program_index_combo.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QListView>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace {

std::vector<ProgramItem> manyItems(int n, int firstLine = 1) {
  std::vector<ProgramItem> items;
  items.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    items.push_back(ProgramItem{firstLine + i * 50, '-', "O" + std::to_string(1000 + i) + "(ﾒｲﾝ)"});
  return items;
}

}  // namespace

class ProgramIndexComboTest : public QObject {
  Q_OBJECT

 private slots:
  // Checks the box's setup after the helper is attached, before any items are set.
  void dressesTheCombo() {
    QComboBox box;
    ProgramIndexCombo combo(&box);
    auto* view = qobject_cast<QListView*>(box.view());
    QVERIFY(view);
    QVERIFY(view->uniformItemSizes());
    QVERIFY(!box.isEditable());
    // The font is sized in pixels, not points, so the height of a row does not change with the
    // screen's DPI.
    QCOMPARE(box.font().pixelSize(), 15);
    // Fixed pitch for the digits and letters of the items (CJK glyphs are twice as wide).
    QFontMetrics metrics(box.font());
    QCOMPARE(metrics.horizontalAdvance(QChar('i')), metrics.horizontalAdvance(QChar('W')));
    QCOMPARE(metrics.horizontalAdvance(QChar('1')), metrics.horizontalAdvance(QChar('-')));
    // The family is checked only where that font is installed, so the test also runs on machines
    // without it.
    if (QFontDatabase::hasFamily("Noto Sans Mono CJK JP"))
      QCOMPARE(QFontInfo(box.font()).family(), QString("Noto Sans Mono CJK JP"));
    // The helper's own model is the one the box shows, so setItems changes the box's rows
    // directly.
    QCOMPARE(box.model(), combo.model());
    // A drop-down list below the box, not a popup that measures every item when it opens.
    QStyleOptionComboBox option;
    option.initFrom(&box);
    QCOMPARE(box.style()->styleHint(QStyle::SH_ComboBox_Popup, &option, &box), 0);
  }

  void fiftyThousandItems() {
    QComboBox box;
    // Only the width is set, and the height comes from the box's size hint.
    box.resize(400, box.sizeHint().height());
    ProgramIndexCombo combo(&box);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy activated(&box, &QComboBox::activated);
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);

    const std::vector<ProgramItem> items = manyItems(50000);
    combo.setItems(items);
    QCOMPARE(combo.count(), 50000);
    QCOMPARE(box.itemText(0), QString::fromUtf8("00001-O1000(ﾒｲﾝ)"));

    combo.selectItem(49999);
    QCOMPARE(combo.currentItem(), 49999);
    QCOMPARE(box.currentText(), QString::fromStdString(items.back().text()));
    // 2499951 has seven digits, so the line is not cut back to five.
    QCOMPARE(box.currentText(), QString::fromUtf8("2499951-O50999(ﾒｲﾝ)"));
    auto chosen = combo.currentProgramItem();
    QVERIFY(chosen.has_value());
    QVERIFY(*chosen == items.back());
    // selectItem moves the selection from code without firing either signal the box would fire for
    // a user.
    QCOMPARE(activated.count(), 0);
    QCOMPARE(changed.count(), 0);

    // The popup opens over all of them and shows the chosen row.
    box.showPopup();
    QVERIFY(box.view()->isVisible());
    // The view's current row follows the selection, so the popup opens on row 49999.
    QCOMPARE(box.view()->currentIndex().row(), 49999);
    box.hidePopup();

    // The user's choice arrives as activated().
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toInt(), 49998);
    QCOMPARE(combo.currentProgramItem()->line, items[49998].line);

    // -1 clears the selection and leaves no current item.
    combo.selectItem(-1);
    QCOMPARE(combo.currentItem(), -1);
    QVERIFY(!combo.currentProgramItem().has_value());
    combo.selectItem(50000);  // out of range: nothing selected
    QCOMPARE(combo.currentItem(), -1);
  }

  // Checks the partial update, where setItems is given the index of the first item that changed.
  void tailReplacementKeepsLeadingRows() {
    QComboBox box;
    ProgramIndexCombo combo(&box);
    std::vector<ProgramItem> items = manyItems(1000);
    combo.setItems(items);
    combo.selectItem(10);
    // The spies are attached after the first fill, so they count only the updates below.
    QSignalSpy reset(combo.model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(combo.model(), &QAbstractItemModel::rowsRemoved);

    // A rescan from the 600th program on: rows before it stay, the selection with them.
    items.resize(600);
    for (int i = 0; i < 3; ++i) items.push_back(ProgramItem{40000 + i, '-', "O9" + std::to_string(i)});
    combo.setItems(items, 600);
    QCOMPARE(reset.count(), 0);
    // Rows 600 to 999 go in one removal, with no reset.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(combo.count(), 603);
    // Row 10 comes before 600, so it stays selected.
    QCOMPARE(combo.currentItem(), 10);
    QCOMPARE(box.itemText(602), QString("40002-O92"));
    QVERIFY(combo.model()->items() == items);

    // A stale item taken out.
    items.erase(items.begin() + 5);
    // Only the rows from index 5 on are rebuilt, so the list drops from 603 to 602 rows.
    combo.setItems(items, 5);
    QCOMPARE(combo.count(), 602);
    QVERIFY(combo.model()->items() == items);

    // A full rebuild.
    combo.setItems({ProgramItem{1, '-', "O1"}});
    QCOMPARE(reset.count(), 1);
    QCOMPARE(combo.count(), 1);
    combo.setItems({});
    QCOMPARE(combo.count(), 0);
    // An empty list also leaves nothing selected.
    QCOMPARE(combo.currentItem(), -1);
  }
};

QTEST_MAIN(ProgramIndexComboTest)
#include "program_index_combo_test.moc"

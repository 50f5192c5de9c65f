/*
 * Drives config's file-type filter helpers against a live QFileDialog: buildFileFilter turns
 * TOptionValues into seven entries, qtNameFilters gives each as a Qt name filter, applyFileFilter
 * installs them and selects an entry by its 1-based number, and selectedFilterIndex reads that
 * number back. The dialog's type box and file list are found by their object names. The listing
 * comes from six empty files in a temporary folder, so the filtering is checked on real names.
 */
#include "config/qt/file_dialog_filter.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QtTest>

#include "config/file_types.h"
#include "config/options.h"

class FileDialogFilterTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;

  // Returns null when the dialog has no child of that name.
  static QComboBox* combo(QFileDialog& d) { return d.findChild<QComboBox*>("fileTypeCombo"); }

  // The file names the dialog's list shows.
  static QStringList shownFiles(QFileDialog& d) {
    // An absent view or model gives an empty list, and the listing fills in after the show, so
    // callers poll with QTRY_COMPARE until it matches; sorting makes the comparison independent of
    // the model's row order.
    auto* view = d.findChild<QListView*>("listView");
    if (!view || !view->model()) return {};
    QStringList names;
    QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) names << m->index(r, 0, view->rootIndex()).data().toString();
    names.sort();
    return names;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    // Mixed-case extensions, two names without an extension and one .nc2 that only a user mask
    // matches.
    for (const char* name : {"a.nc", "b.NC1", "c.txt", "O1234", "PROG", "d.nc2"}) {
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
  }

  void nameFiltersOfTheSevenEntries() {
    // Each filter is the entry's name, a blank, then its patterns in parentheses, space-separated
    // and upper case; the user and show-all entries use a bare *.
    QStringList f = config::qtNameFilters(config::buildFileFilter(TOptionValues{}));
    QCOMPARE(f, QStringList({"NC文章(*.nc;*.nc1;*.nc0) (*.NC *.NC1 *.NC0)", "ﾃｷｽﾄ(*.txt) (*.TXT)",
                             "ﾕｰｻﾞ1(*.*) (*)", "ﾕｰｻﾞ2(*.*) (*)", "すべて表示(*.*) (*)",
                             "OSP用(*.MIN;*.SUB;*.SDF;*.RBT;*.SSB;*.RPD) (*.MIN *.SUB *.SDF *.RBT *.SSB *.RPD)",
                             "拡張子無し     (*)"}));
  }

  void dialogShowsTheEntryNames() {
    QFileDialog d;
    config::applyFileFilter(d, config::buildFileFilter(TOptionValues{}), 2);
    QComboBox* c = combo(d);
    QVERIFY(c);
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    // The type box shows the names without the pattern part, and the no-extension entry also loses
    // its trailing blanks.
    QCOMPARE(items, QStringList({"NC文章(*.nc;*.nc1;*.nc0)", "ﾃｷｽﾄ(*.txt)", "ﾕｰｻﾞ1(*.*)", "ﾕｰｻﾞ2(*.*)",
                                 "すべて表示(*.*)", "OSP用(*.MIN;*.SUB;*.SDF;*.RBT;*.SSB;*.RPD)", "拡張子無し"}));
    QCOMPARE(config::selectedFilterIndex(d), 2);
  }

  void entriesFilterTheFiles_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("NC texts, any case") << 1 << QStringList({"a.nc", "b.NC1"});
    QTest::newRow("texts") << 2 << QStringList({"c.txt"});
    QTest::newRow("user 1") << 3 << QStringList({"d.nc2"});
    QTest::newRow("all") << 5 << QStringList({"O1234", "PROG", "a.nc", "b.NC1", "c.txt", "d.nc2"});
    QTest::newRow("no extension") << 7 << QStringList({"O1234", "PROG"});
    // With seven entries, 9 is past the end and falls back to entry 1.
    QTest::newRow("index out of range is entry 1") << 9 << QStringList({"a.nc", "b.NC1"});
  }

  void entriesFilterTheFiles() {
    QFETCH(int, index);
    QFETCH(QStringList, files);
    TOptionValues o;
    o.User1Mask = "*.nc2";
    QFileDialog d(nullptr, "t", dir.path());
    config::applyFileFilter(d, config::buildFileFilter(o), index);
    d.show();
    QTRY_COMPARE(shownFiles(d), files);
    d.hide();
  }

  void choosingAnotherEntryRefilters() {
    QFileDialog d(nullptr, "t", dir.path());
    config::applyFileFilter(d, config::buildFileFilter(TOptionValues{}), 7);
    d.show();
    QTRY_COMPARE(shownFiles(d), QStringList({"O1234", "PROG"}));
    combo(d)->setFocus();
    QTest::keyClick(combo(d), Qt::Key_Home);  // the user picks entry 1
    QCOMPARE(config::selectedFilterIndex(d), 1);
    QTRY_COMPARE(shownFiles(d), QStringList({"a.nc", "b.NC1"}));
    d.hide();
  }

  // With both user entries named like entry 5, entries 3, 4 and 5 read the same, so getting 4 back
  // rather than 3 shows the selection goes by position, not by text.
  void equalEntriesAreSelectedByPosition() {
    TOptionValues o;
    o.User1Name = "すべて表示";
    o.User2Name = "すべて表示";
    QFileDialog d;
    config::applyFileFilter(d, config::buildFileFilter(o), 5);
    QCOMPARE(config::selectedFilterIndex(d), 5);
    config::applyFileFilter(d, config::buildFileFilter(o), 4);
    QCOMPARE(config::selectedFilterIndex(d), 4);
  }

  void defaultSuffixFollowsTheEntry() {
    OptionValues = TOptionValues{};
    OptionValues.User1Mask = "*.nc2";
    QFileDialog d(nullptr, "t", dir.path());
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Entry 1 gives the lower-case suffix nc, entry 2 gives TXT, entry 3 gives the user mask's
    // nc2, and entry 7, with no extension, clears it; followTypeChange is hooked before the key
    // presses so the suffix can track them.
    config::applyFileFilter(d, config::buildFileFilter(OptionValues), 1);
    config::setDefaultExt(d, config::defaultExtAtStart(1, OptionValues));
    QCOMPARE(d.defaultSuffix(), QString("nc"));
    config::followTypeChange(d);
    d.show();
    combo(d)->setFocus();
    QTest::keyClick(combo(d), Qt::Key_Down);  // entry 2
    QCOMPARE(d.defaultSuffix(), QString("TXT"));
    QTest::keyClick(combo(d), Qt::Key_Down);  // entry 3, the user mask
    QCOMPARE(d.defaultSuffix(), QString("nc2"));
    QTest::keyClick(combo(d), Qt::Key_End);  // entry 7
    QCOMPARE(d.defaultSuffix(), QString());
    config::setDefaultExt(d, std::nullopt);
    QCOMPARE(d.defaultSuffix(), QString());
    d.hide();
  }
};

QTEST_MAIN(FileDialogFilterTest)
#include "file_dialog_filter_test.moc"

// The split save as the window runs it: chosen from the file menu, the dialog takes clicks and keys
// while the main window waits for it, and its save writes the marked programs. The program lists of
// the split save and the selection send hold what the text holds when they open.
#include <QGuiApplication>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_form.h"
#include "comm/qt/read_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"
#include "util/utility.h"

namespace {
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

class SplitSaveWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  RecordingPrompts prompts_{IDYES};

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
  }
  void cleanupTestCase() { setPromptService(nullptr); }

  void splitSaveFromTheMenu() {
    OptionValues = TOptionValues{};
    const std::string file = home_.filePath("two.nc").toStdString();
    std::ofstream(file, std::ios::binary) << "O1000\r\nG1\r\nM30\r\nO2000\r\nG2\r\nM30\r\n";
    const std::string out = home_.filePath("out").toStdString();
    std::filesystem::create_directories(out);

    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.WMDropFiles({QString::fromStdString(file)});
    QTRY_VERIFY_WITH_TIMEOUT(form.ProgramIndex.Complete, 5000);

    form.opSave->trigger();
    QTRY_VERIFY(ReadForm && ReadForm->isVisible());
    // The dialog answers; the main window is what waits.
    QVERIFY(ReadForm->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{ReadForm->CheckListBox1, ReadForm->Button1, ReadForm->Button2,
                                                      ReadForm->Button3, ReadForm->Button4})
      QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(QGuiApplication::modalWindow(), ReadForm->windowHandle());

    QTest::mouseClick(ReadForm->Button3, Qt::LeftButton);   // 選択解除
    QCOMPARE(ReadForm->marks(), (std::vector<bool>{false, false}));
    QTest::mouseClick(ReadForm->Button4, Qt::LeftButton);   // 全選択
    QCOMPARE(ReadForm->marks(), (std::vector<bool>{true, true}));
    QListView* list = ReadForm->CheckListBox1;
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(ReadForm->marks(), (std::vector<bool>{false, true}));

    ReadForm->host.chooseFolder = [out](const std::string&, const std::string&) {
      return std::optional<std::string>(out);
    };
    QTest::mouseClick(ReadForm->Button1, Qt::LeftButton);   // 選択保存
    QTRY_VERIFY(!ReadForm->isVisible());
    QCOMPARE(readBytes(out + "/O2000.nc"), std::string("O2000\r\nG2\r\nM30\r\n"));
    QVERIFY(!std::filesystem::exists(out + "/O1000.nc"));
    QVERIFY(QGuiApplication::modalWindow() == nullptr);
    QVERIFY(form.isEnabled() && form.SpeedButton[1]->isEnabled());
  }

  // A marked program that holds a typed character that Shift-JIS lacks is asked about as the save
  // asks: "no" writes nothing and keeps the dialog, "yes" writes the file with "?" for it. A program
  // left out is not looked at.
  void aCharacterThatShiftJisLacksIsAskedAboutFirst() {
    OptionValues = TOptionValues{};
    const std::string file = home_.filePath("lacking.nc").toStdString();
    std::ofstream(file, std::ios::binary) << "O1000\r\nM30\r\n";
    const std::string out = home_.filePath("lacking-out").toStdString();
    std::filesystem::create_directories(out);

    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.WMDropFiles({QString::fromStdString(file)});
    form.RichEdit1->setCaretPos(form.RichEdit1->length());
    form.RichEdit1->insert(QString::fromUtf8("O2000(A\u301C)\r\n"));   // as an input method commits it
    for (const bool leaveOut : {true, false}) {
      prompts_.shown.clear();
      prompts_.nextAnswers = {IDNO};
      form.opSave->trigger();
      QTRY_VERIFY(ReadForm && ReadForm->isVisible());
      QCOMPARE(ReadForm->marks().size(), size_t(2));
      if (leaveOut) {
        QListView* list = ReadForm->CheckListBox1;
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Space);
      }
      ReadForm->host.chooseFolder = [out](const std::string&, const std::string&) {
        return std::optional<std::string>(out);
      };
      QTest::mouseClick(ReadForm->Button1, Qt::LeftButton);   // 選択保存
      if (leaveOut) {
        QTRY_VERIFY(!ReadForm->isVisible());
        QVERIFY(prompts_.shown.empty());
        QVERIFY(std::filesystem::exists(out + "/O1000.nc"));
        std::filesystem::remove(out + "/O1000.nc");
        continue;
      }
      QCOMPARE(prompts_.shown.size(), size_t(1));
      QVERIFY(QString::fromStdString(prompts_.shown[0].text).startsWith(QString::fromUtf8("保存すると変わる文字が有ります")));
      QVERIFY(ReadForm->isVisible() && ReadForm->Button1->isEnabled());
      QVERIFY(std::filesystem::is_empty(out));
      QTest::mouseClick(ReadForm->Button1, Qt::LeftButton);   // asked again, "yes"
      QTRY_VERIFY(!ReadForm->isVisible());
      QCOMPARE(readBytes(out + "/O2000.nc"), std::string("O2000(A?)\r\n"));
    }
  }

  // A program typed just before the dialog opens is listed, so it can be unmarked or chosen alone,
  // whether the automatic search is off (after a manual scan) or has not run yet.
  void theListsHoldAProgramTypedJustBefore_data() {
    QTest::addColumn<bool>("send");
    QTest::addColumn<bool>("autoOff");
    for (bool send : {false, true})
      for (bool autoOff : {false, true})
        QTest::addRow("%s, automatic search %s", send ? "selection send" : "split save", autoOff ? "off" : "on")
            << send << autoOff;
  }
  void theListsHoldAProgramTypedJustBefore() {
    QFETCH(bool, send);
    QFETCH(bool, autoOff);
    Utility.SetScreenSaverSwitch([](bool) {});
    const std::string file = home_.filePath("typed.nc").toStdString();
    std::ofstream(file, std::ios::binary) << "O1000\r\nG1\r\nM30\r\nO2000\r\nG2\r\nM30\r\n";

    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    OptionValues = TOptionValues{};
    OptionValues.NoAutoIndex = autoOff;
    OptionValues.SelectSend = "Y";
    form.WMDropFiles({QString::fromStdString(file)});
    if (autoOff) QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.ProgramIndex.Complete, 5000);
    QCOMPARE(form.ComboBox1->count(), 2);

    form.RichEdit1->setCaretPos(form.RichEdit1->length());
    for (const char* line : {"O3000", "G92", "M30"}) {
      QTest::keyClicks(form.RichEdit1, line);
      QTest::keyClick(form.RichEdit1, Qt::Key_Return);
    }
    if (send)
      form.SpeedButton10Click(1);
    else
      form.opSave->trigger();
    QTRY_VERIFY(ReadForm && ReadForm->isVisible());
    QStringList rows;
    for (const ProgramEntry& e : ReadForm->entries()) rows << QString::fromStdString(e.text);
    const QStringList expected = send ? QStringList{"O1000", "O2000", "O3000"}
                                      : QStringList{"00001-O1000", "00004-O2000", "00007-O3000"};
    QCOMPARE(rows, expected);
    QCOMPARE(form.ComboBox1->count(), 3);

    QTest::mouseClick(send ? ReadForm->Button6 : ReadForm->Button2, Qt::LeftButton);   // 中止
    QTRY_VERIFY(!ReadForm->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(form.isEnabled() && form.SpeedButton[10]->isEnabled(), 4000);
    OptionValues = TOptionValues{};
  }

  // The split save that follows a receive opens on the file just loaded, before any scan of it.
  void theSplitAfterAReceiveListsTheReceivedPrograms() {
    Utility.SetScreenSaverSwitch([](bool) {});
    const std::string file = home_.filePath("received.nc").toStdString();
    std::ofstream(file, std::ios::binary) << "%\r\nO1000\r\nM30\r\nO2000\r\nM30\r\n%\r\n";
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Transfer.TransferFile = file;
    form.finishReceive(true);
    QTRY_VERIFY(ReadForm && ReadForm->isVisible());
    QCOMPARE(ReadForm->entries().size(), size_t(2));
    QVERIFY(ReadForm->Button1->isEnabled());
    QTest::mouseClick(ReadForm->Button2, Qt::LeftButton);   // 中止
    QTRY_VERIFY(!ReadForm->isVisible());
  }
};

QTEST_MAIN(SplitSaveWindowTest)
#include "split_save_window_test.moc"

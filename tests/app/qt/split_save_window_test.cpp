// The split save as the window runs it: chosen from the file menu, the dialog takes clicks and keys
// while the main window waits for it, and its save writes the marked programs.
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
};

QTEST_MAIN(SplitSaveWindowTest)
#include "split_save_window_test.moc"

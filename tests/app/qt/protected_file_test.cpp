// A write-protected program is not overwritten by a save or a save-as onto it, although its folder
// would let a new file take its name: the save fails with the system's reason as that of any file
// that cannot be written, and the editor keeps its changes. The test runs as an ordinary user (root
// may write the file).
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "support/ordinary_user.h"
#include "support/recording_prompts.h"
#include "support/temp_folder.h"

class ProtectedFileTest : public QObject {
  Q_OBJECT
  RecordingPrompts prompts_{IDNO};

 private slots:
  void initTestCase() {
    QVERIFY(becomeOrdinaryUser());
    qunsetenv("TESVOV3_PROMPTS");
  }

  void aSaveDoesNotOverwriteIt_data() {
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("save") << false;
    QTest::newRow("save as onto it") << true;
  }
  void aSaveDoesNotOverwriteIt() {
    QFETCH(bool, saveAs);
    TempFolder dir;
    qputenv("TESVOV3_HOME", QByteArray::fromStdString(dir.path()));
    OptionValues = TOptionValues{};
    const std::string proven = dir.file("O0001.nc"), other = dir.file("a.nc");
    writeBytes(proven, "O0001(PROVEN)\r\n");
    QCOMPARE(chmod(proven.c_str(), 0444), 0);
    writeBytes(other, "O0002\r\n");

    TMainForm form;
    form.show();
    setPromptService(&prompts_);
    std::vector<FileChoice> choices{{saveAs ? other : proven, 1}, {proven, 1}};
    form.fileDialogHook = [&](const FileDialogRequest&) {
      std::optional<FileChoice> c;
      if (!choices.empty()) {
        c = choices.front();
        choices.erase(choices.begin());
      }
      return c;
    };
    form.FileOpenClick();
    QTest::keyClicks(form.RichEdit1, "g");
    prompts_.shown.clear();
    if (saveAs) form.FileSaveAsClick();
    else form.FileSaveClick();

    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(prompts_.shown[0].text, "ﾌｧｲﾙに書き込めません｡\n" + proven + "\n" + std::strerror(EACCES));
    QVERIFY(form.RichEdit1->isModified());
    QCOMPARE(form.Document.DocFileName, saveAs ? other : proven);
    QCOMPARE(readBytes(proven), std::string("O0001(PROVEN)\r\n"));
    QCOMPARE(readBytes(other), std::string("O0002\r\n"));
    QVERIFY(std::filesystem::status(proven).permissions() == std::filesystem::perms(0444));
    QCOMPARE(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).filter(".tesvo-"),
             QStringList());
    form.RichEdit1->setModified(false);
  }
};

QTEST_MAIN(ProtectedFileTest)
#include "protected_file_test.moc"

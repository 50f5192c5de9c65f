// The real open and save dialogs with names that are no UTF-8 (Shift-JIS or Latin-1 bytes copied
// from another machine): what a dialog is offered and gives back unchanged stays those bytes.
#include <QDialogButtonBox>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtTest>

#include <filesystem>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "support/qt/file_dialog_driver.h"
#include "support/recording_prompts.h"
#include "support/temp_folder.h"
#include "util/cp932.h"
#include "util/prompts.h"

namespace {
// Every name below the folder, as bytes.
std::vector<std::string> namesUnder(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(e.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}
bool holdsReplacementCharacter(const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (n.find("\xEF\xBF\xBD") != std::string::npos) return true;
  return false;
}
QByteArray hex(const std::string& s) { return QByteArray::fromStdString(s).toHex(' '); }
}  // namespace

class BytePathDialogsTest : public QObject {
  Q_OBJECT
  // Removed by its bytes: QTemporaryDir cannot see the names that are no UTF-8.
  std::unique_ptr<TempFolder> home_;
  RecordingPrompts prompts_;
  QTranslator japanese_;

  std::string home() const { return home_->path(); }

  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    QTest::qWait(10);
    setPromptService(&prompts_);
    prompts_.shown.clear();
    return form;
  }
  // The document from the file, with one line typed at its start.
  std::unique_ptr<TMainForm> editedDocument(const std::string& file) {
    auto form = makeForm();
    form->WMDropFiles(std::vector<std::string>{file});
    form->RichEdit1->setFocus();
    form->RichEdit1->setCaretPos(0);
    QTest::keyClicks(form->RichEdit1, "g01");
    QTest::keyClick(form->RichEdit1, Qt::Key_Return);
    return form;
  }

 private slots:
  void initTestCase() {
    // The dialogs' own texts in Japanese, as the program loads them.
    QVERIFY(japanese_.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&japanese_);
  }
  void init() {
    home_ = std::make_unique<TempFolder>();
    qputenv("TESVOV3_HOME", QByteArray::fromStdString(home()));
    qunsetenv("TESVOV3_PROMPTS");
    OptionValues = TOptionValues{};
    prompts_.answer = IDYES;
  }

  // 名前を付けて保存 or the save question of 新規作成, with the offered name accepted as it is:
  // the dialog cannot see that file, so the program asks the dialog's own overwrite question; Yes
  // writes the opened file, No goes back into the dialog.
  void acceptingTheOfferedNameSavesIntoTheOpenedFile_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("replace");
    const QByteArray sjis("\x83\x65\x83\x58\x83\x67.nc"), latin1("caf\xE9.nc");
    QTest::newRow("shift-jis, save as") << sjis << QString::fromUtf8("テスト.nc") << "save as" << true;
    // A name is shown read as code page 932, which E9 2E is not.
    QTest::newRow("latin-1, save as") << latin1 << QString::fromStdString(cp932::pathText(latin1.toStdString()))
                                      << "save as" << true;
    QTest::newRow("shift-jis, new, save question") << sjis << QString::fromUtf8("テスト.nc") << "new" << true;
    QTest::newRow("shift-jis, save as, not replaced") << sjis << QString::fromUtf8("テスト.nc") << "save as" << false;
  }
  void acceptingTheOfferedNameSavesIntoTheOpenedFile() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QFETCH(QString, command);
    QFETCH(bool, replace);
    const std::string file = home() + "/" + name.toStdString();
    writeBytes(file, "O1\r\nM30\r\n");
    auto form = editedDocument(file);
    const std::vector<std::string> before = namesUnder(home());

    FileDialogDriver driver;
    driver.steps = {FileDialogDriver::pressEnter};
    if (!replace) driver.steps.push_back([](QFileDialog& d, QLineEdit&) { d.reject(); });
    driver.answers = {replace ? QMessageBox::Yes : QMessageBox::No};
    if (command == "new") form->open1->trigger();
    else form->FileSaveAs->trigger();

    QCOMPARE(namesUnder(home()), before);
    QVERIFY(!holdsReplacementCharacter(namesUnder(home())));
    QCOMPARE(driver.nameBoxes.value(0), QString::fromStdString(name.toStdString()));
    QCOMPARE(driver.boxes, QStringList{shown + QString::fromUtf8(" は既に存在します。\n置き換えますか?")});
    if (!replace) {
      QCOMPARE(readBytes(file), std::string("O1\r\nM30\r\n"));
      QVERIFY(form->RichEdit1->isModified());
      return;
    }
    QCOMPARE(readBytes(file), std::string("G01\r\nO1\r\nM30\r\n"));
    if (command == "new") {
      QCOMPARE(form->Document.DocFileName, std::string("無題"));
      return;
    }
    QCOMPARE(hex(form->Document.DocFileName), hex(file));
    QCOMPARE(hex(form->Document.RecentFiles[0]), hex(file));
    QVERIFY(!form->RichEdit1->isModified());
    // A later 上書き保存 goes to the same file.
    QTest::keyClicks(form->RichEdit1, "x1.");
    form->FileSaveClick();
    QCOMPARE(readBytes(file), form->RichEdit1->textUtf8());
    QVERIFY(readBytes(file).find("X1.") != std::string::npos);
  }

  // A data folder with such a name cannot be shown: the dialogs start above it with its way in the
  // name box, and a name typed after that is inside it.
  void aNameTypedInAFolderThatIsNoUtf8LandsInThatFolder() {
    const std::string folder = home() + "/nc/\x83\x65\x83\x58\x83\x67";
    std::filesystem::create_directories(folder);
    writeBytes(folder + "/a.nc", "O1\r\n");
    writeBytes(folder + "/b.nc", "O2\r\n");
    auto form = makeForm();
    form->WMDropFiles(std::vector<std::string>{folder + "/a.nc"});
    QCOMPARE(hex(form->Document.DataFolder), hex(folder));

    FileDialogDriver driver;
    bool openEnabled = false;
    driver.steps = {[&](QFileDialog& d, QLineEdit& name) {
      name.end(false);
      QTest::keyClicks(&name, "b.nc");
      QPushButton* open = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
      openEnabled = open->isEnabled();
      open->click();
    }};
    form->FileOpen->trigger();
    QVERIFY(openEnabled);
    QCOMPARE(hex(form->Document.DocFileName), hex(folder + "/b.nc"));
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("O2\r\n"));
    QCOMPARE(driver.dialogDirectories.value(0), QString::fromStdString(home() + "/nc"));
    QCOMPARE(driver.nameBoxes.value(0), QString::fromUtf8("\xEF\xBF\xBD" "e" "\xEF\xBF\xBD" "X" "\xEF\xBF\xBD" "g/"));

    // The save dialog offers the document there; its name changed is written beside it.
    QTest::keyClicks(form->RichEdit1, "g01");
    driver.steps = {[](QFileDialog& d, QLineEdit& name) {
      name.setText(name.text().replace("b.nc", "c.nc"));
      FileDialogDriver::pressEnter(d, name);
    }};
    form->FileSaveAs->trigger();
    QCOMPARE(driver.nameBoxes.value(1), QString::fromUtf8("\xEF\xBF\xBD" "e" "\xEF\xBF\xBD" "X" "\xEF\xBF\xBD" "g/b.nc"));
    QVERIFY(driver.boxes.isEmpty());
    QCOMPARE(readBytes(folder + "/c.nc"), std::string("G01O2\r\n"));
    QCOMPARE(hex(form->Document.DocFileName), hex(folder + "/c.nc"));
    QVERIFY(!holdsReplacementCharacter(namesUnder(home())));
  }
};

QTEST_MAIN(BytePathDialogsTest)
#include "byte_path_dialogs_test.moc"

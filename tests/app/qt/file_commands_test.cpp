// File commands, recent files, the main INI file at start and close, and switching setting sets.
#include <QApplication>
#include <QClipboard>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_form.h"
#include "config/comm_setting.h"
#include "config/options.h"
#include "editor/nc_file.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/cp932.h"
#include "util/prompts.h"

namespace {

std::string readBytes(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void writeBytes(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}
}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> home_;
  RecordingPrompts prompts_;
  std::vector<std::optional<FileChoice>> choices_;
  int dialogsShown_ = 0;
  std::vector<std::string> dialogTitles_;

  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    QTest::qWait(10);
    setPromptService(&prompts_);
    prompts_.shown.clear();
    form->fileDialogHook = [this](const FileDialogRequest& r) {
      ++dialogsShown_;
      dialogTitles_.push_back(r.title);
      std::optional<FileChoice> c;
      if (!choices_.empty()) {
        c = choices_.front();
        choices_.erase(choices_.begin());
      }
      return c;
    };
    return form;
  }
  QString path(const char* name) const { return home_->filePath(name); }

 private slots:
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("TESVOV3_HOME", home_->path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    OptionValues = TOptionValues{};
    CurrentSetNo = 1;
    prompts_.answer = IDNO;
    choices_.clear();
    dialogsShown_ = 0;
    dialogTitles_.clear();
  }

  void withoutIniFilesTheDefaultsHold() {
    auto form = makeForm();
    QCOMPARE(form->Set[1]->text(), QString::fromUtf8("設定1"));
    QCOMPARE(form->Set[10]->text(), QString::fromUtf8("設定10"));
    QCOMPARE(form->Set[12]->text(), QString::fromUtf8("OSP専用_NO.2"));
    QVERIFY(form->Set[1]->isChecked());
    QCOMPARE(form->SetMenu->title(), QString::fromUtf8("通信設定切換(設定1)"));
    QCOMPARE(form->MenuFile[0]->text(), QString::fromUtf8("最近使ったﾌｧｲﾙ"));
    QVERIFY(!form->MenuFile[0]->isEnabled());
    QVERIFY(!form->MenuFile[1]->isVisible());
    QVERIFY(!std::filesystem::exists(path("Setting.ini").toStdString()));   // reading creates nothing
    QVERIFY(!std::filesystem::exists(path("TesvoV3.INI").toStdString()));
  }

  void openThenSaveGivesBackTheExactBytes() {
    // Mixed line ends, a Japanese comment, bytes that are no CP932 character, no final line end.
    std::string bytes = "O0001(\x83\x65\x83\x58\x83\x67)\r\nG01X1.\nM30\r\n\x80\xFD\xA0 end";
    writeBytes(path("a.nc"), bytes);
    auto form = makeForm();
    choices_ = {FileChoice{path("a.nc").toStdString(), 1}};
    form->FileOpenClick();
    QCOMPARE(form->Document.DocFileName, path("a.nc").toStdString());
    choices_ = {FileChoice{path("b.nc").toStdString(), 1}};
    form->FileSaveAsClick();
    QCOMPARE(QByteArray::fromStdString(readBytes(path("b.nc"))).toHex(' '), QByteArray::fromStdString(bytes).toHex(' '));
    QVERIFY(!form->RichEdit1->isModified());
    QCOMPARE(form->Document.RecentFiles[0], path("b.nc").toStdString());
    QCOMPARE(form->Document.RecentFiles[1], path("a.nc").toStdString());
    QVERIFY(form->windowTitle().startsWith(QString::fromUtf8("<編集>") + path("b.nc")));
  }

  // Only EF BB BF marks UTF-8: EF BB before another byte is CP932 text, taken without a question.
  void aFileThatOnlyStartsLikeTheUtf8MarkSavesByteForByte() {
    for (const std::string& bytes : {std::string("\xEF\xBB\x41O1\r\nM30\r\n"), std::string("\xEF\xBB")}) {
      writeBytes(path("a.nc"), bytes);
      prompts_.shown.clear();
      auto form = makeForm();
      choices_ = {FileChoice{path("a.nc").toStdString(), 1}};
      form->FileOpenClick();
      QVERIFY(prompts_.shown.empty());
      choices_ = {FileChoice{path("b.nc").toStdString(), 1}};
      form->FileSaveAsClick();
      QCOMPARE(QByteArray::fromStdString(readBytes(path("b.nc"))).toHex(' '), QByteArray::fromStdString(bytes).toHex(' '));
    }
  }

  void aFailedSaveKeepsTheModifiedStateAndReportsIt() {
    writeBytes(path("x.nc"), "O1\r\n");
    std::filesystem::create_directories(path("folder.nc").toStdString());
    auto form = makeForm();
    choices_ = {FileChoice{path("x.nc").toStdString(), 1}};
    form->FileOpenClick();
    QTest::keyClicks(form->RichEdit1, "g");
    // A folder stands where the file should go: the replace fails even for root.
    choices_ = {FileChoice{path("folder.nc").toStdString(), 1}};
    form->FileSaveAsClick();
    QVERIFY(form->RichEdit1->isModified());
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(form->Document.DocFileName, path("x.nc").toStdString());
    QVERIFY(std::filesystem::is_directory(path("folder.nc").toStdString()));
    QCOMPARE(readBytes(path("x.nc")), std::string("O1\r\n"));
  }

  // A name of 255 bytes (85 Japanese characters) opens and saves in place.
  void aFileWithANameAtTheLimitSaves() {
    const QString file = home_->filePath(QString(85, QChar(0x3042)));
    writeBytes(file, "O1\r\n");
    auto form = makeForm();
    choices_ = {FileChoice{file.toStdString(), 1}};
    form->FileOpenClick();
    QTest::keyClicks(form->RichEdit1, "g");
    form->FileSaveClick();
    QVERIFY2(prompts_.shown.empty(), prompts_.shown.empty() ? "" : prompts_.shown[0].text.c_str());
    QVERIFY(!form->RichEdit1->isModified());
    QCOMPARE(readBytes(file), std::string("GO1\r\n"));
    QCOMPARE(QDir(home_->path()).entryList(QDir::Files | QDir::Hidden).filter(".tesvo-"), QStringList());
  }

  void charactersCp932LacksAreNotSavedSilently() {
    auto form = makeForm();
    form->RichEdit1->setText(QString::fromUtf8("O1(€)"));
    form->Document.DocFileName = path("euro.nc").toStdString();
    form->Document.HasFile = true;
    prompts_.answer = IDNO;
    form->FileSaveClick();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QVERIFY(!std::filesystem::exists(path("euro.nc").toStdString()));
    QVERIFY(form->RichEdit1->isModified());
  }

  // A stray lead byte kept at a line end meets the next line's "@" when the line break is deleted:
  // the bytes would read back as U+3000, so the save warns instead of reporting nothing.
  void aSaveThatWouldReadBackAsOtherTextWarns() {
    writeBytes(path("stray.nc"), "X\x81\r\n@1\r\n");
    auto form = makeForm();
    choices_ = {FileChoice{path("stray.nc").toStdString(), 1}};
    form->FileOpenClick();
    QVERIFY(prompts_.shown.empty());
    const std::string text = form->RichEdit1->textUtf8();
    const size_t lineEnd = text.find("\r\n");
    QVERIFY(lineEnd != std::string::npos);
    form->RichEdit1->SendScintilla(QsciScintilla::SCI_DELETERANGE, static_cast<unsigned long>(lineEnd), 2L);
    QVERIFY(form->RichEdit1->isModified());
    prompts_.answer = IDNO;
    form->FileSaveClick();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(readBytes(path("stray.nc")), std::string("X\x81\r\n@1\r\n"));
    QVERIFY(form->RichEdit1->isModified());
  }

  void aDeclinedOrTooLargeFileLeavesTheDocumentAsItWas() {
    writeBytes(path("a.nc"), "O1\r\nM30\r\n");
    writeBytes(path("le.nc"), std::string("\xFF\xFEO\0", 4));
    // Larger than the editor takes, and sparse: it must be refused before it is read.
    std::ofstream(path("huge.nc").toStdString());
    std::filesystem::resize_file(path("huge.nc").toStdString(), 160'000'000);
    auto form = makeForm();
    choices_ = {FileChoice{path("a.nc").toStdString(), 1}};
    form->FileOpenClick();
    prompts_.answer = IDNO;
    choices_ = {FileChoice{path("le.nc").toStdString(), 1}, FileChoice{path("huge.nc").toStdString(), 1}};
    form->FileOpenClick();
    form->FileOpenClick();
    QCOMPARE(prompts_.shown.size(), size_t(2));
    QVERIFY(QString::fromStdString(prompts_.shown[1].text).startsWith(QString::fromUtf8("ﾌｧｲﾙが大き過ぎます")));
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("O1\r\nM30\r\n"));
    QCOMPARE(form->Document.DocFileName, path("a.nc").toStdString());
    QCOMPARE(form->Document.RecentFiles[0], path("a.nc").toStdString());
  }

  // After the save question, a load that is then declined leaves the document exactly as the
  // question left it: unsaved edits stay unsaved, a document saved under a new name stays there.
  void aDeclinedLoadAfterTheSaveQuestionKeepsTheDocumentsState() {
    writeBytes(path("a.nc"), "O1\r\n");
    writeBytes(path("le.nc"), std::string("\xFF\xFEO\0", 4));
    const QString edited = QString::fromUtf8("<編集><変更>") + path("a.nc");
    {
      // No at the save question, No at the byte-order question.
      auto form = makeForm();
      choices_ = {FileChoice{path("a.nc").toStdString(), 1}};
      form->FileOpenClick();
      QTest::keyClicks(form->RichEdit1, "g");
      prompts_.nextAnswers = {IDNO, IDNO};
      choices_ = {FileChoice{path("le.nc").toStdString(), 1}};
      form->FileOpenClick();
      QCOMPARE(prompts_.shown.size(), size_t(2));
      QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("GO1\r\n"));
      QVERIFY(form->RichEdit1->isModified());
      QVERIFY2(form->windowTitle().startsWith(edited), qPrintable(form->windowTitle()));
      QCOMPARE(form->StatusBar1->panel(4), QString::fromUtf8("<変更>"));
      QCOMPARE(form->Document.DocFileName, path("a.nc").toStdString());
    }
    {
      // Yes at the save question with a new name, then No: the document is that new file.
      auto form = makeForm();
      QTest::keyClicks(form->RichEdit1, "g02");
      prompts_.nextAnswers = {IDYES, IDNO};
      choices_ = {FileChoice{path("new.nc").toStdString(), 1}, FileChoice{path("le.nc").toStdString(), 1}};
      form->FileOpenClick();
      QCOMPARE(readBytes(path("new.nc")), std::string("G02"));
      QVERIFY(!form->RichEdit1->isModified());
      QVERIFY2(form->windowTitle().startsWith(QString::fromUtf8("<編集>") + path("new.nc")),
               qPrintable(form->windowTitle()));
      QCOMPARE(form->Document.DocFileName, path("new.nc").toStdString());
      QTest::keyClicks(form->RichEdit1, "x");
      form->FileSaveClick();
      QCOMPARE(readBytes(path("new.nc")), std::string("G02X"));
      QVERIFY(!QFile::exists(path("無題")));
    }
  }

  // A text longer than a piece goes to the editor piece by piece and ends up as a whole reading
  // gives it: a character split by a piece end, a CR LF split; a NUL byte in a later piece still asks
  // before anything in the editor changes.
  void aLargeTextReadInPiecesIsTheWholeText() {
    std::string bytes;
    for (int i = 0; bytes.size() < 3 * kFilePieceBytes; ++i)
      bytes += "N" + std::to_string(i) + " G01 X1.(\x83\x76)\r\n";
    bytes.replace(kFilePieceBytes - 1, 2, "\x83\x8D");
    bytes.replace(2 * kFilePieceBytes - 1, 2, "\r\n");
    std::string withNul = bytes;
    withNul[2 * kFilePieceBytes + 5] = '\0';
    writeBytes(path("a.nc"), "O1\r\n");
    writeBytes(path("big.nc"), bytes);
    writeBytes(path("nul.nc"), withNul);
    auto form = makeForm();
    choices_ = {FileChoice{path("a.nc").toStdString(), 1}};
    form->FileOpenClick();
    QTest::keyClicks(form->RichEdit1, "g");
    prompts_.nextAnswers = {IDNO};   // the edit is not saved
    choices_ = {FileChoice{path("big.nc").toStdString(), 1}};
    form->FileOpenClick();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QVERIFY(form->RichEdit1->textUtf8() == cp932::toUtf8(bytes));
    QVERIFY(!form->RichEdit1->isModified());
    QVERIFY(!form->RichEdit1->canUndo());
    QCOMPARE(form->RichEdit1->caretPos(), 0L);
    QCOMPARE(form->Document.DocFileName, path("big.nc").toStdString());
    const std::string size = formatDataSize(static_cast<double>(bytes.size()), false);
    QCOMPARE(form->StatusBar1->panel(0), QString::fromUtf8("ｻｲｽﾞ : ") + QString::fromStdString(size));
    QTest::keyClicks(form->RichEdit1, "x");
    QVERIFY(form->RichEdit1->isModified());
    QVERIFY(form->RichEdit1->canUndo());

    form->RichEdit1->setModified(false);
    prompts_.shown.clear();
    prompts_.nextAnswers = {IDNO};   // the file's format is not taken
    choices_ = {FileChoice{path("nul.nc").toStdString(), 1}};
    form->FileOpenClick();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QVERIFY(QString::fromStdString(prompts_.shown[0].text).startsWith(QString::fromUtf8("ﾌｧｲﾙ形式が違います")));
    QVERIFY(form->RichEdit1->textUtf8() == "X" + cp932::toUtf8(bytes));
    QCOMPARE(form->Document.DocFileName, path("big.nc").toStdString());
    prompts_.nextAnswers = {IDYES};
    choices_ = {FileChoice{path("nul.nc").toStdString(), 1}};
    form->FileOpenClick();
    QCOMPARE(form->Document.DocFileName, path("nul.nc").toStdString());
    QVERIFY(form->RichEdit1->textUtf8().starts_with("N0 G01 X1.(" + cp932::toUtf8("\x83\x76") + ")\r\nN1 "));
  }

  void aUtf16FileKeepsCharactersAfterANul() {
    writeBytes(path("nul16.nc"), std::string("\xFF\xFEO\0" "1\0\0\0X\0", 10));
    auto form = makeForm();
    prompts_.answer = IDYES;
    choices_ = {FileChoice{path("nul16.nc").toStdString(), 1}};
    form->FileOpenClick();
    QCOMPARE(form->RichEdit1->length(), 4);
    QCOMPARE(form->RichEdit1->textUtf8(), std::string("O1\0X", 4));
  }

  // A line typed or pasted takes the line end that the file's lines end with (its first one where
  // they differ); the lines not touched keep their bytes.
  void typedAndPastedLinesTakeTheFilesLineEnd_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("LF") << QByteArray("O1000\nG00 X0\nM30\n") << QByteArray("O1000\nX1.\nG00 X0\nY2.\nZ3.\nM30\n");
    QTest::newRow("CR LF") << QByteArray("O1000\r\nG00 X0\r\nM30\r\n")
                           << QByteArray("O1000\r\nX1.\r\nG00 X0\r\nY2.\r\nZ3.\r\nM30\r\n");
    QTest::newRow("mixed, LF first") << QByteArray("O1000\nG00 X0\r\nM30\n")
                                     << QByteArray("O1000\nX1.\nG00 X0\r\nY2.\nZ3.\nM30\n");
    // A NUL byte: read line by line after the question, and joined with the file's own line end.
    QTest::newRow("LF, line by line") << QByteArray("O1000\nG00 X0\nM30\n\0", 19)
                                      << QByteArray("O1000\nX1.\nG00 X0\nY2.\nZ3.\nM30");
  }
  void typedAndPastedLinesTakeTheFilesLineEnd() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    writeBytes(path("a.nc"), file.toStdString());
    auto form = makeForm();
    prompts_.answer = IDYES;
    choices_ = {FileChoice{path("a.nc").toStdString(), 1}};
    form->FileOpenClick();
    NcEditor* ed = form->RichEdit1;
    ed->setFocus();
    ed->setCaretPos(ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, 0UL));
    QTest::keyClick(ed, Qt::Key_Return);
    QTest::keyClicks(ed, "x1.");
    ed->setCaretPos(ed->lineStartPos(3));
    QApplication::clipboard()->setText("Y2.\r\nZ3.\n");
    form->EditPasteClick();
    form->FileSaveClick();
    QCOMPARE(QByteArray::fromStdString(readBytes(path("a.nc"))), saved);
  }

  // A new document and the programs that the DNC dialog adds follow the same rule.
  void aNewDocumentTakesCrLf() {
    writeBytes(path("lf.nc"), "O1000\nM30\n");
    auto form = makeForm();
    choices_ = {FileChoice{path("lf.nc").toStdString(), 1}};
    form->FileOpenClick();
    form->open1Click();
    form->RichEdit1->setFocus();
    QTest::keyClicks(form->RichEdit1, "o2");
    QTest::keyClick(form->RichEdit1, Qt::Key_Return);
    QApplication::clipboard()->setText("X1.\nM30");
    form->EditPasteClick();
    choices_ = {FileChoice{path("new.nc").toStdString(), 1}};
    form->FileSaveAsClick();
    QCOMPARE(QByteArray::fromStdString(readBytes(path("new.nc"))), QByteArray("O2\r\nX1.\r\nM30"));
  }

  void programsAddedInTheDncDialogTakeTheDocumentsLineEnd() {
    writeBytes(path("main.nc"), "O1000\nM98 P2000\nM30\n");
    writeBytes(path("sub.nc"), "O2000\r\nX1\r\nM99\r\n");
    auto form = makeForm();
    choices_ = {FileChoice{path("main.nc").toStdString(), 1}};
    form->FileOpenClick();
    QVERIFY(form->appendDncFile(path("sub.nc").toStdString()));
    QCOMPARE(QByteArray::fromStdString(form->RichEdit1->textUtf8()),
             QByteArray("O1000\nM98 P2000\nM30\n\nO2000\nX1\nM99\n"));
  }

  void aSaveThatFailsInsideTheSaveQuestionKeepsTheText() {
    std::filesystem::create_directories(path("folder.nc").toStdString());
    auto form = makeForm();
    QTest::keyClicks(form->RichEdit1, "g01");
    prompts_.answer = IDYES;
    choices_ = {FileChoice{path("folder.nc").toStdString(), 1}};
    form->open1Click();
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("G01"));
    QVERIFY(form->RichEdit1->isModified());
  }

  // Every command that replaces the document asks to save its changes first. Yes and then a save
  // dialog that is cancelled, or a save that fails, stops the command: the edited text, its name,
  // its change mark and the title stay, and nothing is written. So does Esc or the box's close,
  // which is no No. No goes on without saving.
  void theSaveQuestionsOutcomeStopsOrLetsTheCommandGoOn_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("outcome");
    for (const char* command : {"new", "open", "recent file", "receive", "drop", "file search", "command line"})
      for (const char* outcome : {"yes, dialog cancelled", "yes, save fails", "esc or close", "no"})
        QTest::newRow((std::string(command) + ": " + outcome).c_str()) << command << outcome;
  }
  void theSaveQuestionsOutcomeStopsOrLetsTheCommandGoOn() {
    QFETCH(QString, command);
    QFETCH(QString, outcome);
    QDir(home_->path()).mkpath("docs/folder.nc");   // a folder where the save should go: it fails
    const QString docs = path("docs");
    const std::string a = (docs + "/a.nc").toStdString();
    const std::string b = (docs + "/b.nc").toStdString();
    writeBytes(QString::fromStdString(a), "O1\r\n");
    writeBytes(QString::fromStdString(b), "O2\r\n");
    auto form = makeForm();
    form->WMDropFiles({QString::fromStdString(a)});
    form->AddRecentFile(b);
    form->RichEdit1->setFocus();
    form->RichEdit1->setCaretPos(0);
    QTest::keyClicks(form->RichEdit1, "g01");
    QTest::keyClick(form->RichEdit1, Qt::Key_Return);
    QTest::keyClicks(form->RichEdit1, "x1.");
    QTest::keyClick(form->RichEdit1, Qt::Key_Return);
    const std::string edited = form->RichEdit1->textUtf8();
    QCOMPARE(QString::fromStdString(edited), QString("G01\r\nX1.\r\nO1\r\n"));
    const QString title = form->windowTitle();
    QVERIFY(title.startsWith(QString::fromUtf8("<編集><変更>")));
    const auto recent = form->Document.RecentFiles;
    const QStringList filesBefore = QDir(docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const bool no = outcome == "no";
    const bool escape = outcome == "esc or close";
    prompts_.nextAnswers = {no ? IDNO : escape ? RecordingPrompts::kEscape : IDYES};
    prompts_.answer = IDOK;   // the error message of a failed save
    if (!no && !escape) choices_.push_back(outcome.contains("cancelled") ? std::nullopt
                                                                         : std::optional(FileChoice{(docs + "/folder.nc").toStdString(), 1}));
    if (command == "open") choices_.push_back(FileChoice{b, 1});
    if (command == "new") form->open1->trigger();
    else if (command == "open") form->FileOpen->trigger();
    else if (command == "recent file") form->MenuFile[0]->trigger();
    else if (command == "receive") form->SpeedButton[9]->click();   // its own dialog is then cancelled
    else if (command == "drop") form->WMDropFiles({QString::fromStdString(b)});
    else if (command == "file search") form->openSearchHit(b);
    else {
      TMainForm::StartArguments = {b};
      form->runCommandLine();
      TMainForm::StartArguments.clear();
    }

    QVERIFY(!prompts_.shown.empty());
    QCOMPARE(QString::fromStdString(prompts_.shown[0].text), QString::fromStdString(a) + QString::fromUtf8(" への変更を保存しますか？"));
    QCOMPARE(readBytes(QString::fromStdString(a)), std::string("O1\r\n"));
    QCOMPARE(QDir(docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), filesBefore);
    if (no) {
      if (command == "receive") {
        QCOMPARE(dialogTitles_, std::vector<std::string>{"受信ﾃﾞｰﾀ名"});
      } else {
        QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), command == "new" ? QString() : QString("O2\r\n"));
        QVERIFY(!form->RichEdit1->isModified());
        QCOMPARE(form->Document.DocFileName, command == "new" ? std::string("無題") : b);
      }
      return;
    }
    // The command's own dialog never came.
    QCOMPARE(dialogTitles_, escape ? std::vector<std::string>{} : std::vector<std::string>{"ﾃﾞｰﾀ保存"});
    QCOMPARE(prompts_.shown.size(), size_t(outcome.contains("fails") ? 2 : 1));
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString::fromStdString(edited));
    QVERIFY(form->RichEdit1->isModified());
    QCOMPARE(form->Document.DocFileName, a);
    QCOMPARE(form->StatusBar1->panel(4), QString::fromUtf8("<変更>"));
    QCOMPARE(form->windowTitle(), title);
    QVERIFY(form->Document.RecentFiles == recent);
    QVERIFY(!form->Transfer.Active);
  }

  void recentFilesMoveToTheTopAndDropTheFifth() {
    auto form = makeForm();
    for (const char* f : {"/f1", "/f2", "/f3", "/f4", "/f5"}) form->AddRecentFile(f);
    form->AddRecentFile("/f3");
    QCOMPARE(form->Document.RecentFiles[0], std::string("/f3"));
    QCOMPARE(form->Document.RecentFiles[1], std::string("/f5"));
    QCOMPARE(form->Document.RecentFiles[2], std::string("/f4"));
    form->AddRecentFile("/f6");
    QCOMPARE(form->Document.RecentFiles[4], std::string("/f2"));
    QCOMPARE(form->MenuFile[0]->text(), QString("&1 /f6"));
    QVERIFY(form->MenuFile[4]->isVisible());
  }

  void newOnAModifiedDocumentAsksFirst() {
    auto form = makeForm();
    QTest::keyClicks(form->RichEdit1, "g01");
    prompts_.answer = IDNO;
    form->open1Click();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].caption), QString::fromUtf8("編集"));
    QCOMPARE(form->RichEdit1->length(), 0);
    QCOMPARE(form->windowTitle(), QString::fromUtf8("<新規作成>無題 - TesvoV3 Ver1.27.0.0"));
  }

  // A new document has no file: a plain save asks for a name instead of writing "./無題", which the
  // next new document's save would overwrite. Whether it has a file decides, not its name.
  void saveOfADocumentWithoutAFileAsksForAName() {
    const QString startFolder = QDir::currentPath();
    QDir::setCurrent(home_->path());
    auto form = makeForm();
    QTest::keyClicks(form->RichEdit1, "g01");
    const QString title = form->windowTitle();
    choices_ = {std::nullopt};   // cancelled: nothing written, still changed
    form->FileSave->trigger();
    QCOMPARE(dialogsShown_, 1);
    QVERIFY(!QFile::exists(path("無題")));
    QVERIFY(form->RichEdit1->isModified());
    QCOMPARE(form->windowTitle(), title);

    choices_ = {FileChoice{path("a.nc").toStdString(), 1}};
    form->FileSave->trigger();
    QCOMPARE(readBytes(path("a.nc")), std::string("G01"));
    QVERIFY(!form->RichEdit1->isModified());
    QCOMPARE(form->Document.RecentFiles[0], path("a.nc").toStdString());

    form->open1Click();
    QTest::keyClicks(form->RichEdit1, "o2000");
    choices_ = {FileChoice{path("b.nc").toStdString(), 1}};
    form->FileSave->trigger();
    QCOMPARE(dialogsShown_, 3);
    QCOMPARE(readBytes(path("b.nc")), std::string("O2000"));
    QCOMPARE(readBytes(path("a.nc")), std::string("G01"));

    // A file that is really called "無題" saves in place.
    writeBytes(path("無題"), "O1\r\n");
    choices_ = {FileChoice{path("無題").toStdString(), 1}};
    form->FileOpenClick();
    form->RichEdit1->setCaretPos(0);
    QTest::keyClicks(form->RichEdit1, "g");
    form->FileSave->trigger();
    QCOMPARE(dialogsShown_, 4);
    QCOMPARE(readBytes(path("無題")), std::string("GO1\r\n"));
    QVERIFY(!form->RichEdit1->isModified());
    QDir::setCurrent(startFolder);
    QVERIFY(!QFile::exists(QDir(startFolder).filePath(QString::fromUtf8("無題"))));
  }

  void openWithAMissingSetFolderReportsItAndStartsInTheDataFolder() {
    auto form = makeForm();
    config::currentCommSetting().Folder = path("missing").toStdString();
    std::string folderAsked;
    form->fileDialogHook = [&](const FileDialogRequest& r) {
      folderAsked = r.folder;
      return std::optional<FileChoice>{};
    };
    form->FileOpenClick();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QVERIFY(QString::fromStdString(prompts_.shown[0].text).startsWith(QString::fromUtf8("設定ﾌｫﾙﾀﾞ\n")));
    QCOMPARE(folderAsked, form->Document.DataFolder);
    config::currentCommSetting().Folder.clear();
  }

  void closeWritesTheIniAndSwitchingKeepsPerSetBounds() {
    {
      auto form = makeForm();
      form->AddRecentFile("/x/recent.nc");
      form->Set1Click(3);
      QCOMPARE(CurrentSetNo, 3);
      QCOMPARE(form->SetMenu->title(), QString::fromUtf8("通信設定切換(設定3)"));
      QVERIFY(form->close());
    }
    std::string ini = readBytes(path("TesvoV3.INI"));
    QVERIFY(ini.find("File1=/x/recent.nc") != std::string::npos);
    QVERIFY(ini.find("SetNo=3") != std::string::npos);
    auto again = makeForm();
    QCOMPARE(CurrentSetNo, 3);
    QCOMPARE(again->Document.RecentFiles[0], std::string("/x/recent.nc"));
  }

  // A recent entry is its file's bytes: a name copied from another system in Shift-JIS or Latin-1
  // opens that very file at every later start, not the UTF-8 name beside it, and so does a drop.
  void filesNamedInOtherEncodingsOpenFromTheRecentListAndWhenDropped() {
    struct Named {
      std::string name, text;
    };
    const std::vector<Named> files = {{"\x83\x65\x83\x58\x83\x67.nc", "O1(SHIFT-JIS)\r\n"},
                                      {"caf\xE9.nc", "O2(LATIN-1)\r\n"},
                                      {"テスト.nc", "O3(UTF-8)\r\n"}};
    const std::string folder = path("nc").toStdString();
    std::filesystem::create_directory(folder);
    // QTemporaryDir lists no names that are no UTF-8, so it could not remove them.
    struct Removal {
      std::string folder;
      ~Removal() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
      }
    } removal{folder};
    for (const Named& f : files) std::ofstream(folder + "/" + f.name, std::ios::binary) << f.text;
    for (const Named& f : files) {
      TMainForm::StartArguments = {folder + "/" + f.name};
      auto form = makeForm();
      TMainForm::StartArguments.clear();
      QCOMPARE(form->Document.DocFileName, folder + "/" + f.name);
      QVERIFY(form->close());
    }
    // Starts without a file read and write the list again.
    for (int start = 0; start < 2; ++start) QVERIFY(makeForm()->close());
    auto form = makeForm();
    for (const Named& f : files) {
      const std::string file = folder + "/" + f.name;
      const auto& recent = form->Document.RecentFiles;
      const auto at = std::find(recent.begin(), recent.end(), file);
      QVERIFY2(at != recent.end(), QByteArray::fromStdString(file).toHex(' '));
      QAction* item = form->MenuFile[at - recent.begin()];
      QVERIFY(item->isVisible() && item->isEnabled());
      item->trigger();
      QCOMPARE(form->Document.DocFileName, file);
      QCOMPARE(form->RichEdit1->textUtf8(), f.text);
    }
    // A file manager names a dropped file by its percent-encoded bytes: each opens as it is.
    for (const Named& f : files) {
      const std::string file = folder + "/" + f.name;
      form->RichEdit1->dropHook({QUrl::fromEncoded("file://" + QByteArray::fromStdString(file).toPercentEncoding("/"))});
      QCOMPARE(form->Document.DocFileName, file);
      QCOMPARE(form->RichEdit1->textUtf8(), f.text);
    }
  }

  // Temporary files of a receive or save that was killed are removed from the folders worked in:
  // at start the data folder and the recent files' folders, later the folder of a file opened or
  // saved. Those of a process that still runs stay.
  void staleTemporaryFilesGoFromTheFoldersWorkedIn() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    const auto stale = [&](const char* forName) {
      return "." + std::string(forName) + ".tesvo-" + std::to_string(child) + "-Ab12Cd.tmp";
    };
    const std::string live = ".x.nc.tesvo-" + std::to_string(getppid()) + "-Ab12Cd.tmp";
    QTemporaryDir data, recent, opened, saved;
    for (const QTemporaryDir* d : {&data, &recent, &opened, &saved}) {
      writeBytes(d->filePath(QString::fromStdString(stale("out.nc"))), "N1G01X5");
      writeBytes(d->filePath(QString::fromStdString(live)), "N1G01X5");
    }
    writeBytes(opened.filePath("a.nc"), "O1\r\n");
    writeBytes(path("TesvoV3.INI"), cp932::toCp932("[Setting]\r\nDirPath=" + data.path().toStdString() +
                                                  "\r\n[Recent File List]\r\nFile1=" +
                                                  recent.filePath("r.nc").toStdString() + "\r\n"));
    const auto names = [](const QTemporaryDir& d) { return QDir(d.path()).entryList(QDir::Files | QDir::Hidden); };
    const QString liveName = QString::fromStdString(live);
    auto form = makeForm();
    QCOMPARE(names(data), QStringList{liveName});
    QCOMPARE(names(recent), QStringList{liveName});
    QCOMPARE(names(opened).size(), 3);
    QCOMPARE(names(saved).size(), 2);

    choices_ = {FileChoice{opened.filePath("a.nc").toStdString(), 1}};
    form->FileOpenClick();
    QCOMPARE(names(opened), (QStringList{liveName, "a.nc"}));
    choices_ = {FileChoice{saved.filePath("b.nc").toStdString(), 1}};
    form->FileSaveAsClick();
    QCOMPARE(names(saved), (QStringList{liveName, "b.nc"}));
  }

  void anIniFileThatCannotBeWrittenIsReportedOnceAndTheWindowCloses() {
    std::filesystem::create_directories(path("TesvoV3.INI").toStdString());   // a folder in its place
    auto form = makeForm();
    QVERIFY(form->close());
    QCOMPARE(prompts_.shown.size(), size_t(1));
  }
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"

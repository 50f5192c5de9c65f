// The command line as the window carries it out at creation: loads, requests, set number, messages.
#include <QtTest>

#include <fstream>
#include <iterator>

#include "app/main_form.h"
#include "config/comm_setting.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"


class CommandLineWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  RecordingPrompts prompts_;

  std::unique_ptr<TMainForm> create(std::vector<std::string> args) {
    prompts_.shown.clear();
    setPromptService(&prompts_);
    TMainForm::StartArguments = std::move(args);
    auto form = std::make_unique<TMainForm>();   // not shown: the idle step does not run
    TMainForm::StartArguments.clear();
    return form;
  }
  std::string file(const char* name) const { return home_.filePath(name).toStdString(); }

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    // The data folder of the main INI file is where plain names are looked for.
    std::ofstream(file("TesvoV3.INI"), std::ios::binary) << "[Setting]\r\nDirPath=" << home_.path().toStdString() << "\r\n";
    std::ofstream(file("a.nc"), std::ios::binary) << "O1\r\nM30\r\n";
  }

  void sendRequestLoadsTheFileAndTakesTheSetAndEnd() {
    auto form = create({"S=a.nc", "N=3", "END"});
    QCOMPARE(form->Requests.SendRequest, 'Y');
    QCOMPARE(form->Document.DocFileName, file("a.nc"));
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("O1\r\nM30\r\n"));
    QCOMPARE(CurrentSetNo, 3);
    QVERIFY(form->Transfer.CloseAfterTransfer);
    QCOMPARE(form->Transfer.TransferFile, file("a.nc"));
    QVERIFY(prompts_.shown.empty());
    CurrentSetNo = 1;
  }

  void missingFilesAndBadSetNumbersAreReportedAndReadingGoesOn() {
    auto form = create({"/nowhere/x.nc", "N=abc", "S=missing.nc", "N=2"});
    QCOMPARE(prompts_.shown.size(), size_t(3));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].text), QString::fromUtf8("呼出ﾃﾞｰﾀ\n/nowhere/x.nc" "が見つかりません｡"));
    QCOMPARE(QString::fromStdString(prompts_.shown[1].text), QString::fromUtf8("通信設定番号\nabcは存在しません｡"));
    QVERIFY(QString::fromStdString(prompts_.shown[2].text).startsWith(QString::fromUtf8("送信ﾃﾞｰﾀ\n")));
    QCOMPARE(form->Requests.SendRequest, 'N');
    QCOMPARE(CurrentSetNo, 2);
    CurrentSetNo = 1;
  }

  // A part of a joined send read from a UTF-8 file holds a wave dash that Shift-JIS lacks: it is left
  // out with a message, never joined with a "?" for it.
  void aJoinedPartWithACharacterThatShiftJisLacksIsLeftOut() {
    std::ofstream(file("w.nc"), std::ios::binary) << "\xEF\xBB\xBFO2(A\xE3\x80\x9C)\r\nM30\r\n";
    prompts_.answer = IDYES;   // the byte-order mark's question
    auto form = create({"S01=a.nc", "S02=w.nc", "SE=Y"});
    std::ifstream in(file("TesvoV3.tmp"), std::ios::binary);
    const std::string joined((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QCOMPARE(QByteArray::fromStdString(joined), QByteArray("O1\r\nM30\r\n"));
    QVERIFY(!prompts_.shown.empty());
    QCOMPARE(QString::fromStdString(prompts_.shown.back().text),
             QString::fromUtf8("Shift-JISで表せない文字｢\u301C｣があります｡\n") + QString::fromStdString(file("w.nc")));
  }

  void receiveIntoAnExistingFileAsksFirst() {
    prompts_.answer = IDNO;
    auto form = create({"R=a.nc"});
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(form->Requests.ReceiveRequest, 'N');
    prompts_.answer = IDYES;
    auto again = create({"R=a.nc"});
    QCOMPARE(again->Requests.ReceiveRequest, 'Y');
  }
};

QTEST_MAIN(CommandLineWindowTest)
#include "command_line_window_test.moc"

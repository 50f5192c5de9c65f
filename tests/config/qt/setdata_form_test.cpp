/*
 * Exercises TSetdataForm, the four-page dialog that edits one communication set,
 * CommSettings[CurrentSetNo], and saves it to the setting INI. initTestCase points TESVOV3_HOME at
 * a temporary folder before asking for the setting path, and init clears the sets, removes both
 * INI files and loads set 1 from the absent file, so every test starts from the defaults. The
 * form's serial probe is swapped for FakeDevices, and the colour, font, folder and prompt hooks
 * answer without windows. The tests follow values from the file to the controls and back, the
 * rules that enable boxes for the tape reader and punch, key filters, refusals at the save that
 * leave memory and file as they were, the port list and the close question.
 */
#include "config/qt/setdata_form.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <fstream>
#include <map>
#include <set>

#include "config/comm_setting.h"
#include "config/ini_file.h"
#include "config/main_ini.h"
#include "config/options.h"
#include "support/recording_prompts.h"
#include "support/temp_folder.h"
#include "util/prompts.h"
#include "util/utility.h"
#include "util/window_bounds.h"

namespace {

// Lists ttyUSB0 and ttyUSB1 under /dev and nothing elsewhere, and treats a path as opening only if
// it is in opening. The expected lists imply COMn is probed as /dev/ttyS(n-1): opening /dev/ttyS0
// and /dev/ttyS2 yields COM1 and COM3, while ttyUSB0, listed but not opening, is left out.
class FakeDevices : public config::SerialDevices {
 public:
  std::set<std::string> opening;
  std::vector<std::string> names(const std::string& folder) const override {
    return folder == "/dev" ? std::vector<std::string>{"ttyUSB0", "ttyUSB1"} : std::vector<std::string>{};
  }
  bool opens(const std::string& path) const override { return opening.count(path) > 0; }
};

QString qs(const std::string& s) { return QString::fromStdString(s); }
// The text colour a label takes when its box is out of use; isRed compares against it.
QColor red() { return QColor(255, 0, 0); }

}  // namespace

class SetdataFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home;
  RecordingPrompts fakePrompts{IDYES};
  TSetdataForm* dialog = nullptr;
  // Owned by the dialog once reset into dialog->devices; kept here only to name the paths that
  // open.
  FakeDevices* devices = nullptr;
  std::string settingPath;

  void showDialog() {
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
  }
  // Builds a new IniFile on each call rather than keeping one across saves.
  config::IniFile setting() { return config::IniFile(settingPath); }
  // activated is emitted by hand because setCurrentIndex does not emit it, and the form reacts to
  // the user's choice.
  void choose(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  bool isRed(QLabel* l) { return l->palette().color(QPalette::WindowText) == red(); }
  // Joins each shown prompt as caption:text| so a whole sequence compares as one string.
  std::string promptTexts() {
    std::string all;
    for (const Prompt& p : fakePrompts.shown) all += p.caption + ":" + p.text + "|";
    return all;
  }

 private slots:
  void initTestCase() {
    qunsetenv("TESVOV3_PROMPTS");
    // Must come before settingIniPath so the setting file lands in the temporary folder.
    qputenv("TESVOV3_HOME", home.path().toUtf8());
    setPromptService(&fakePrompts);
    settingPath = config::settingIniPath();
  }
  void cleanupTestCase() { setPromptService(nullptr); }

  void init() {
    OptionValues = TOptionValues{};
    SavedMainBounds = TWindowBounds{100, 200, 600, 800};
    IniPath = home.filePath("TesvoV3.INI").toStdString();
    QFile::remove(qs(IniPath));
    QFile::remove(qs(settingPath));
    // Clearing the sets and loading set 1 from a file just removed gives the defaults, such as the
    // name 設定1 seen in closeQuestionBothWays.
    CommSettings = {};
    CurrentSetNo = 1;
    config::loadCommSetting(settingPath, 1);
    fakePrompts.shown.clear();
    fakePrompts.answer = IDYES;
    dialog = new TSetdataForm;
    devices = new FakeDevices;
    devices->opening = {"/dev/ttyS0", "/dev/ttyS2", "/dev/ttyUSB1"};
    // reset hands ownership to the dialog, which destroys the fake along with itself.
    dialog->devices.reset(devices);
  }
  void cleanup() {
    dialog->hide();
    delete dialog;
    dialog = nullptr;
  }

  void layoutAndCaptions() {
    QCOMPARE(dialog->windowTitle(), QString("通信設定"));
    QCOMPARE(dialog->size(), QSize(427, 466));
    // Equal minimum and maximum sizes fix the dialog's size; the loop below checks only direct
    // children of each page, against the tab control's height less 24 pixels.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QCOMPARE(dialog->PageControl1->count(), 4);
    const char* pages[] = {"受信設定", "送信設定", "送信ｵﾌﾟｼｮﾝ", "全般共通"};
    for (int i = 0; i < 4; ++i) QCOMPARE(dialog->PageControl1->tabText(i), QString(pages[i]));
    QCOMPARE(dialog->Button1->text(), QString("保存"));
    QCOMPARE(dialog->Button2->text(), QString("戻る"));
    QCOMPARE(dialog->OpBtn->text(), QString("送信テスト"));
    QCOMPARE(dialog->SRGrBox1->title(), QString("環境"));
    QCOMPARE(dialog->SRChkBox1->text(), QString("文字環境の個別保存を行う"));
    QCOMPARE(dialog->SRChkBox2->text(), QString("画面表示位置/サイズの個別保存を行う"));
    QCOMPARE(dialog->SRLab2->text(), QString(" 文字色/背景 "));
    QCOMPARE(dialog->ReadLab8->text(), QString("ﾃｰﾌﾟﾘｰﾀﾞ利用"));
    QCOMPARE(dialog->SendLab10->text(), QString("ｳｪｲﾄﾀｲﾑ"));
    QCOMPARE(dialog->OpLab5Label->text(), QString("送り先ﾒｰﾙｱﾄﾞﾚｽ（複数不可)"));
    QCOMPARE(dialog->ReadBox1->itemText(6), QString("ﾃｰﾌﾟﾘｰﾀﾞより受信"));
    QCOMPARE(dialog->SendBox1->itemText(6), QString("ﾃｰﾌﾟﾊﾟﾝﾁに送信"));
    QCOMPARE(dialog->SendBox9->count(), 20);
    QCOMPARE(dialog->SendBox12->count(), 30);
    QVERIFY(!dialog->SendBox12->isEnabled());
    QVERIFY(!dialog->ReadBox1->isEditable());
    // Every box fits on its page.
    for (QWidget* page : {dialog->TabSheet1, dialog->TabSheet2, dialog->TabSheet3, dialog->TabSheet4})
      for (QWidget* w : page->findChildren<QWidget*>())
        if (w->parentWidget() == page) QVERIFY2(w->geometry().bottom() < dialog->PageControl1->height() - 24, qPrintable(w->objectName()));
  }

  void showFillsEveryControlFromTheSet() {
    // Worked through: Code=4 selects the free code, which shows ReadBox2a and ReadBox2b with
    // DataLength=1 and Parity=2 as their indexes; Send Code=2 keeps the send pair hidden; Buff=5
    // and DNC_Send=1 are list indexes; an empty F_non shows as N.
    std::ofstream(settingPath) << "[Read1]\r\nSpeed=3\r\nCode=4\r\nParity=2\r\nDataLength=1\r\nPort=/dev/ttyUSB1\r\n"
                                  "Buff=5\r\n[Send1]\r\nSpeed=1\r\nCode=2\r\nPort=COM3\r\nInvTime=125\r\nDNC_Send=1\r\n"
                                  "F_non=\r\nN_non=Y\r\nSendMsg=(MSG)\r\n[Setting1]\r\nName=Lathe\r\nMail_Flg=Y\r\n"
                                  "Mail_Address=a@b\r\nMail_Subject=done\r\nDirPath_Sub=/srv/nc\r\n";
    config::loadCommSetting(settingPath, 1);
    OptionValues.SeqNumberItem = "Y";
    showDialog();
    // Centring with integer halves: 200 + 400 - 213 = 387 and 100 + 300 - 233 = 167.
    QCOMPARE(dialog->x(), 200 + 400 - 427 / 2);
    QCOMPARE(dialog->y(), 100 + 300 - 466 / 2);
    QCOMPARE(dialog->Edit1->text(), QString("Lathe"));
    QCOMPARE(dialog->ReadBox1->currentIndex(), 3);
    QCOMPARE(dialog->ReadBox2->currentIndex(), 4);
    QVERIFY(dialog->ReadBox2a->isVisibleTo(dialog) && dialog->ReadBox2b->isVisibleTo(dialog));
    QCOMPARE(dialog->ReadBox2a->currentIndex(), 1);
    QCOMPARE(dialog->ReadBox2b->currentIndex(), 2);
    QCOMPARE(dialog->ReadBox9->currentIndex(), 5);
    QCOMPARE(dialog->SendBox2->currentIndex(), 2);
    QVERIFY(!dialog->SendBox2a->isVisibleTo(dialog) && !dialog->SendLab2b->isVisibleTo(dialog));
    QCOMPARE(dialog->SendBox10->text(), QString("125"));
    QCOMPARE(dialog->SendBox14->currentIndex(), 1);
    QCOMPARE(dialog->OpLab1->text(), QString("(MSG)"));
    QCOMPARE(dialog->OpLab2->text(), QString("N"));  // empty shows "N"
    QCOMPARE(dialog->OpLab3->text(), QString("Y"));
    QVERIFY(!dialog->OpLab2->isEnabled());
    QVERIFY(dialog->OpLab3->isEnabled());
    QCOMPARE(dialog->OpLab4->text(), QString("Y"));
    QCOMPARE(dialog->OpLab5->text(), QString("a@b"));
    QCOMPARE(dialog->OpLab6->text(), QString("done"));
    QCOMPARE(dialog->SRLab1->text(), QString("/srv/nc"));
    // The ports that open, in order, then the no-port item; each box selects its stored port.
    QStringList items;
    for (int i = 0; i < dialog->ReadBox4->count(); ++i) items << dialog->ReadBox4->itemText(i);
    QCOMPARE(items, QStringList({"COM1", "COM3", "/dev/ttyUSB1", "設定ﾎﾟｰﾄ無し"}));
    QCOMPARE(dialog->ReadBox4->currentText(), QString("/dev/ttyUSB1"));
    QCOMPARE(dialog->SendBox4->currentText(), QString("COM3"));
    QVERIFY(!dialog->Button1->isEnabled());
    QCOMPARE(dialog->PageControl1->currentIndex(), 0);
    QVERIFY(dialog->Edit1->isEnabled() && dialog->SendBox14->isEnabled());
    // Without its own font the sample shows the editor's look (here: the set's defaults).
    QVERIFY(!dialog->SRChkBox1->isChecked());
    QVERIFY(!dialog->SRBtn1->isEnabled() && !dialog->SRBtn3->isEnabled());
    QCOMPARE(dialog->SRLab2->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    QCOMPARE(dialog->SRLab2->palette().color(QPalette::Window), QColor(0, 0, 0));
  }

  void ospSetsKeepTheirNameAndDnc() {
    CurrentSetNo = 11;
    // Set 11's name box and SendBox14 are disabled, and a save after another edit writes its name
    // as OSP専用_NO.1.
    config::loadCommSetting(settingPath, 11);
    showDialog();
    QVERIFY(!dialog->Edit1->isEnabled());
    QVERIFY(!dialog->SendBox14->isEnabled());
    dialog->OpLab6->setText("x");
    dialog->Button1Click();
    QCOMPARE(setting().readString("Setting11", "Name", ""), std::string("OSP専用_NO.1"));
  }

  void tapeReaderRulesAndValues() {
    showDialog();
    // The seven reader boxes that are in use only for a line speed, each with its label.
    const std::vector<std::pair<QComboBox*, QLabel*>> seven{
        {dialog->ReadBox2, dialog->ReadLab2}, {dialog->ReadBox3, dialog->ReadLab3}, {dialog->ReadBox5, dialog->ReadLab5},
        {dialog->ReadBox6, dialog->ReadLab6}, {dialog->ReadBox7, dialog->ReadLab7}, {dialog->ReadBox9, dialog->ReadLab9},
        {dialog->ReadBox10, dialog->ReadLab10}};
    // A line speed: the seven boxes in use, the tape reader's box not.
    for (auto [b, l] : seven) QVERIFY(b->isEnabled() && !isRed(l));
    QVERIFY(!dialog->ReadBox8->isEnabled() && isRed(dialog->ReadLab8));

    choose(dialog->ReadBox2, 3);
    choose(dialog->ReadBox9, 6);
    choose(dialog->ReadBox8, 0);
    // Index 6 is the tape reader item; the boxes chosen before it keep their choices but go out of
    // use.
    choose(dialog->ReadBox1, 6);
    QVERIFY(dialog->Button1->isEnabled());
    for (auto [b, l] : seven) QVERIFY2(!b->isEnabled() && isRed(l), qPrintable(b->objectName()));
    QVERIFY(dialog->ReadBox8->isEnabled() && !isRed(dialog->ReadLab8));
    dialog->Button1Click();
    QVERIFY(!dialog->Button1->isEnabled());
    // For the tape reader the save writes fixed values for the disabled boxes rather than their
    // choices: Code 0 although ReadBox2 shows 3 and Buff 3 although ReadBox9 shows 6, while
    // RSignal 0 comes from ReadBox8's index 0.
    config::IniFile ini = setting();
    QCOMPARE(ini.readInteger("Read1", "Speed", -1), 6);
    QCOMPARE(ini.readInteger("Read1", "Code", -1), 0);
    QCOMPARE(ini.readInteger("Read1", "STbit", -1), 1);
    QCOMPARE(ini.readInteger("Read1", "Change", -1), 0);
    QCOMPARE(ini.readInteger("Read1", "Word", -1), 1);
    QCOMPARE(ini.readInteger("Read1", "Signal", -1), 0);
    QCOMPARE(ini.readInteger("Read1", "RSignal", -1), 0);
    QCOMPARE(ini.readInteger("Read1", "Buff", -1), 3);
    QCOMPARE(ini.readInteger("Read1", "EndCode", -1), 0);
    // The set in memory is what the file now holds; the controls keep what the user left.
    QCOMPARE(CommSettings[1].ReadBuffer, 3);
    QCOMPARE(dialog->ReadBox9->currentIndex(), 6);

    // Back to a line speed: the reader's start signal is stored off and shown in its disabled box.
    choose(dialog->ReadBox1, 4);
    QVERIFY(!dialog->ReadBox8->isEnabled() && isRed(dialog->ReadLab8));
    dialog->Button1Click();
    QCOMPARE(setting().readInteger("Read1", "RSignal", -1), 1);
    dialog->hide();
    showDialog();
    QCOMPARE(dialog->ReadBox8->currentText(), QString("開始信号を送信しない"));
  }

  void tapePunchRulesAndValues() {
    showDialog();
    choose(dialog->SendBox8, 2);
    choose(dialog->SendBox9, 7);
    // Index 6 is the tape punch: SendBox5 and SendBox9 go out of use and SendBox8 comes into it,
    // so the save writes Buff 0 and Signal 1 and takes Feed 2 from SendBox8.
    choose(dialog->SendBox1, 6);
    QVERIFY(!dialog->SendBox5->isEnabled() && isRed(dialog->SendLab5));
    QVERIFY(!dialog->SendBox9->isEnabled() && isRed(dialog->SendLab9));
    QVERIFY(dialog->SendBox8->isEnabled() && !isRed(dialog->SendLab8));
    QVERIFY(dialog->SendBox3->isEnabled());
    dialog->Button1Click();
    QCOMPARE(setting().readInteger("Send1", "Signal", -1), 1);
    QCOMPARE(setting().readInteger("Send1", "Buff", -1), 0);
    QCOMPARE(setting().readInteger("Send1", "Feed", -1), 2);

    // Back to a line speed at index 5, Feed is stored as 0 and SendBox9's kept index 7 is stored
    // as Buff.
    choose(dialog->SendBox1, 5);
    QVERIFY(dialog->SendBox5->isEnabled() && !isRed(dialog->SendLab5));
    QVERIFY(!dialog->SendBox8->isEnabled() && isRed(dialog->SendLab8));
    dialog->Button1Click();
    QCOMPARE(setting().readInteger("Send1", "Feed", -1), 0);
    QCOMPARE(setting().readInteger("Send1", "Buff", -1), 7);
  }

  void freeCodeShowsDataLengthAndParity() {
    showDialog();
    QVERIFY(!dialog->ReadBox2a->isVisibleTo(dialog));
    // ReadBox2's index 4 and SendBox2's index 3 each show their data-length and parity pair, and
    // SendBox2 back at 0 hides it.
    choose(dialog->ReadBox2, 4);
    QVERIFY(dialog->ReadBox2a->isVisibleTo(dialog) && dialog->ReadLab2b->isVisibleTo(dialog));
    QVERIFY(dialog->Button1->isEnabled());
    choose(dialog->SendBox2, 3);
    // isVisibleTo the page is used because TabSheet2 is not the current page.
    QVERIFY(dialog->SendBox2b->isVisibleTo(dialog->TabSheet2) && dialog->SendLab2a->isVisibleTo(dialog->TabSheet2));
    choose(dialog->SendBox2, 0);
    QVERIFY(!dialog->SendBox2b->isVisibleTo(dialog->TabSheet2));
  }

  void closeQuestionBothWays() {
    // Unchanged: no question, only the dialog's own section is written.
    showDialog();
    // The setting file is not created; the main INI gets the position and a non-empty DirPath.
    dialog->Button2->click();
    QVERIFY(fakePrompts.shown.empty());
    QVERIFY(!QFile::exists(qs(settingPath)));
    config::IniFile main(IniPath);
    QCOMPARE(main.readInteger("SetdataPos", "Left", -1), dialog->x());
    QCOMPARE(main.readInteger("SetdataPos", "Top", -1), dialog->y());
    QVERIFY(!main.readString("SetdataPos", "DirPath", "").empty());

    // Yes: closes without saving.
    showDialog();
    dialog->Edit1->setText("Mill");
    fakePrompts.answer = IDYES;
    dialog->Button2->click();
    QCOMPARE(fakePrompts.shown.size(), size_t(1));
    QCOMPARE(fakePrompts.shown[0].caption, std::string("通信設定"));
    QCOMPARE(fakePrompts.shown[0].text, std::string("通信設定が変更されています｡\n保存せずに終了しますか？"));
    QCOMPARE(fakePrompts.shown[0].buttons, PromptButtons::YesNo);
    QCOMPARE(fakePrompts.shown[0].icon, PromptIcon::Information);
    // Yes closes without saving, so Name stays absent and reads as the default.
    QCOMPARE(LastAnswer, int(IDYES));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(setting().readString("Setting1", "Name", "none"), std::string("none"));

    // No: saves first.
    showDialog();
    // The reopened form shows set 1 as held in memory, the default 設定1, not the unsaved Mill.
    QCOMPARE(dialog->Edit1->text(), QString("設定1"));
    dialog->Edit1->setText("Mill");
    fakePrompts.answer = IDNO;
    dialog->close();
    QCOMPARE(LastAnswer, int(IDNO));
    QCOMPARE(setting().readString("Setting1", "Name", ""), std::string("Mill"));
    QCOMPARE(CommSettings[1].Name, std::string("Mill"));
  }

  void dirPathIsReadAtShowAndWrittenBack() {
    // PosDirPath is read from [SetdataPos] at show and written back unchanged at the close,
    // backslash included.
    std::ofstream(IniPath) << "[SetdataPos]\r\nDirPath=D:\\NC\r\nLeft=1\r\n";
    showDialog();
    QCOMPARE(dialog->PosDirPath, std::string("D:\\NC"));
    dialog->close();
    QCOMPARE(config::IniFile(IniPath).readString("SetdataPos", "DirPath", ""), std::string("D:\\NC"));
  }

  void keyFilters() {
    showDialog();
    dialog->PageControl1->setCurrentWidget(dialog->TabSheet2);
    dialog->SendBox10->clear();
    dialog->SendBox10->setFocus();
    // SendBox10 takes only digits, so 1x2- leaves 12, while Backspace still works.
    QTest::keyClicks(dialog->SendBox10, "1x2-");
    QCOMPARE(dialog->SendBox10->text(), QString("12"));
    QTest::keyClick(dialog->SendBox10, Qt::Key_Backspace);
    QCOMPARE(dialog->SendBox10->text(), QString("1"));
    // SendBox10KeyPress returns true when it drops the key: Return is dropped in an empty field
    // and let through when there is text.
    QVERIFY(!dialog->SendBox10KeyPress(Qt::Key_Return, "\r"));
    dialog->SendBox10->clear();
    QVERIFY(dialog->SendBox10KeyPress(Qt::Key_Return, "\r"));

    dialog->PageControl1->setCurrentWidget(dialog->TabSheet3);
    dialog->OpLab4->clear();
    QVERIFY(dialog->OpLab2KeyPress(dialog->OpLab4, Qt::Key_Return, "\r"));  // dropped in an empty field
    // OpLab4 holds one upper-case character: typing x then y leaves Y, and n after Backspace gives
    // N.
    QTest::keyClicks(dialog->OpLab4, "xy");
    QCOMPARE(dialog->OpLab4->text(), QString("Y"));  // upper case, one character
    QVERIFY(!dialog->OpLab2KeyPress(dialog->OpLab4, Qt::Key_Return, "\r"));
    QTest::keyClick(dialog->OpLab4, Qt::Key_Backspace);
    QTest::keyClicks(dialog->OpLab4, "n");
    QCOMPARE(dialog->OpLab4->text(), QString("N"));
    // OpLab1 upper-cases its text, so g04 becomes G04.
    QTest::keyClicks(dialog->OpLab1, "g04");
    QCOMPARE(dialog->OpLab1->text(), QString("G04"));

    // The folder: "/" is the separator here; the other characters are refused with the message.
    dialog->PageControl1->setCurrentWidget(dialog->TabSheet4);
    dialog->SRLab1->clear();
    // The | is refused with an error prompt naming the characters a folder cannot take, and the
    // rest is kept as /nc/ab.
    QTest::keyClicks(dialog->SRLab1, "/nc/a|b");
    QCOMPARE(dialog->SRLab1->text(), QString("/nc/ab"));
    QCOMPARE(fakePrompts.shown.size(), size_t(1));
    QCOMPARE(fakePrompts.shown[0].caption, std::string("確認"));
    QCOMPARE(fakePrompts.shown[0].text, std::string("この文字はﾌｫﾙﾀﾞ名に使えません｡\n/,;*?<>|"));
    QCOMPARE(fakePrompts.shown[0].icon, PromptIcon::Error);
    QVERIFY(!dialog->SRLab1KeyPress(Qt::Key_Return, "\r"));
  }

  void mailFieldsRefuseLineBreaks() {
    showDialog();
    dialog->OpLab5->setText("nc@example.com");
    dialog->OpLab5->selectAll();
    // Text holding a line break is refused whole: a replacing paste leaves the old address, and an
    // insert into an empty subject leaves it empty.
    dialog->OpLab5->insert("a@b\nBcc: x@y");
    QCOMPARE(dialog->OpLab5->text(), QString("nc@example.com"));
    dialog->OpLab6->clear();
    dialog->OpLab6->insert("done\r\nX: y");
    QCOMPARE(dialog->OpLab6->text(), QString());
    dialog->OpLab6->insert("done");
    QCOMPARE(dialog->OpLab6->text(), QString("done"));
  }

  void waitTimeIsCheckedBeforeAnythingChanges() {
    showDialog();
    // The file is written after the show and reloaded, so stored is the set as on disk, while the
    // form's edits to ReadBox1 and Edit1 stay pending.
    const std::string before = "[Send1]\r\nInvTime=5\r\n";
    std::ofstream(settingPath) << before;
    config::loadCommSetting(settingPath, 1);
    const TCommSetting stored = CommSettings[1];
    choose(dialog->ReadBox1, 5);
    dialog->Edit1->setText("changed");
    // Refused texts: empty, one above the 32-bit maximum 2147483647, negative and in exponent
    // form; only the empty one gets no prompt, and each refusal moves to TabSheet2, focuses
    // SendBox10 and leaves memory, file and the enabled Button1 as they were.
    for (const char* text : {"", "2147483648", "-3", "1e3"}) {
      fakePrompts.shown.clear();
      dialog->SendBox10->setText(text);  // as pasted
      dialog->PageControl1->setCurrentIndex(0);
      dialog->Button1Click();
      QCOMPARE(dialog->PageControl1->currentWidget(), dialog->TabSheet2);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->SendBox10));
      QCOMPARE(fakePrompts.shown.size(), size_t(*text ? 1 : 0));
      QVERIFY(CommSettings[1] == stored);
      QCOMPARE(QString::fromStdString(readBytes(settingPath)), QString::fromStdString(before));
      QVERIFY(dialog->Button1->isEnabled());
    }
    // The 32-bit maximum is accepted, and the other pending edits are saved with it.
    dialog->SendBox10->setText("2147483647");
    dialog->Button1Click();
    QCOMPARE(CommSettings[1].SendWaitMs, 2147483647);
    QCOMPARE(CommSettings[1].Name, std::string("changed"));
  }

  // The skip text and the mail address cannot keep a character that Shift-JIS lacks (it would go
  // out as "?"): the save names it, shows the field and changes nothing, whether it was typed,
  // pasted or read from a Setting.ini written as UTF-8. A real "?" is a skip text like any other.
  void charactersShiftJisLacksAreRefusedAtTheSave() {
    // Starts with a UTF-8 byte order mark, so the skip text is read as UTF-8.
    const std::string before = "\xEF\xBB\xBF[Send1]\r\nSendMsg=〜\r\n";
    writeBytes(settingPath, before);
    config::loadCommSetting(settingPath, 1);
    showDialog();
    QCOMPARE(dialog->OpLab1->text(), QString("〜"));
    const TCommSetting stored = CommSettings[1];
    dialog->Edit1->setText("changed");
    // The skip text typed (its last character as an input method hands it over) or pasted.
    const struct {
      const char* typed;
      const char* committed;
      const char* pasted;
      const char* address;
      QLineEdit* field;
      std::string text;
    } refused[] = {
        {nullptr, nullptr, nullptr, "", dialog->OpLab1,
         "この文字は送信しない文字列に使えません｡\n〜\n(Shift-JISで表せない文字です)"},
        {"g04", "é", nullptr, "", dialog->OpLab1,
         "この文字は送信しない文字列に使えません｡\nÉ\n(Shift-JISで表せない文字です)"},
        {nullptr, nullptr, "〜(〜)", "", dialog->OpLab1,
         "この文字は送信しない文字列に使えません｡\n〜\n(Shift-JISで表せない文字です)"},
        {"?", nullptr, nullptr, "café@example.jp", dialog->OpLab5,
         "この文字はﾒｰﾙｱﾄﾞﾚｽに使えません｡\né\n(Shift-JISで表せない文字です)"},
    };
    // Case 1 keeps the loaded text; case 2 commits é through an input method after g04, and
    // OpLab1's upper-casing makes the message name É; case 3 pastes a text holding the character
    // twice and the message names it once; case 4 types a plain ? and refuses the address instead,
    // focusing OpLab5 without upper-casing.
    for (const auto& c : refused) {
      fakePrompts.shown.clear();
      // The field is cleared only when something is typed or pasted, so case 1 checks the text
      // loaded from the file.
      if (c.typed || c.pasted) dialog->OpLab1->clear();
      dialog->PageControl1->setCurrentWidget(dialog->TabSheet3);
      dialog->OpLab1->setFocus();
      if (c.typed) QTest::keyClicks(dialog->OpLab1, c.typed);
      if (c.committed) {
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(c.committed));
        QApplication::sendEvent(dialog->OpLab1, &commit);
      }
      if (c.pasted) dialog->OpLab1->insert(QString::fromUtf8(c.pasted));
      dialog->OpLab5->setText(QString::fromUtf8(c.address));
      // Page 0 is set first so the move to TabSheet3 is the save's doing.
      dialog->PageControl1->setCurrentIndex(0);
      dialog->Button1Click();
      QCOMPARE(promptTexts(), "確認:" + c.text + "|");
      QCOMPARE(fakePrompts.shown[0].icon, PromptIcon::Exclamation);
      QCOMPARE(dialog->PageControl1->currentWidget(), dialog->TabSheet3);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.field));
      QVERIFY(CommSettings[1] == stored);
      QCOMPARE(readBytes(settingPath), before);
      QVERIFY(dialog->Button1->isEnabled());
    }
    // The ? left from case 4 and a plain address now save without a prompt.
    fakePrompts.shown.clear();
    dialog->OpLab5->setText("nc@example.jp");
    dialog->Button1Click();
    QCOMPARE(promptTexts(), std::string());
    QCOMPARE(CommSettings[1].SendSkipText, std::string("?"));
    QCOMPARE(setting().readString("Send1", "SendMsg", ""), std::string("?"));
    QCOMPARE(CommSettings[1].Name, std::string("changed"));
  }

  void aSendCodeOutsideTheListShowsIso() {
    // Both codes lie outside SendBox2's list and show as ISO.
    for (const char* code : {"9", "-1"}) {
      std::ofstream(settingPath) << "[Send1]\r\nCode=" << code << "\r\n";
      showDialog();
      QCOMPARE(dialog->SendBox2->currentText(), QString("ISO"));
      dialog->hide();
    }
  }

  void unavailableStoredPortIsKeptAndMarked() {
    std::ofstream(settingPath) << "[Read1]\r\nPort=COM7\r\n[Send1]\r\nPort=\r\n";
    config::loadCommSetting(settingPath, 1);
    showDialog();
    // COM7 does not open, so it is kept as an extra item marked 使用不可 in ReadBox4 alone, and the
    // empty send port shows no selection.
    QCOMPARE(dialog->ReadBox4->currentText(), QString("COM7 (使用不可)"));
    QCOMPARE(dialog->SendBox4->currentIndex(), -1);
    QCOMPARE(dialog->SendBox4->findText("COM7 (使用不可)"), -1);
    dialog->Edit1->setText("x");
    // Both stored ports go back to the file as they were: COM7 and the empty text.
    dialog->Button1Click();
    QCOMPARE(setting().readString("Read1", "Port", ""), std::string("COM7"));
    QCOMPARE(setting().readString("Send1", "Port", "none"), std::string(""));
    // A new choice replaces it; the no-port item is stored as its text.
    choose(dialog->ReadBox4, dialog->ReadBox4->findText("COM3"));
    choose(dialog->SendBox4, dialog->SendBox4->findText("設定ﾎﾟｰﾄ無し"));
    dialog->Button1Click();
    QCOMPARE(setting().readString("Read1", "Port", ""), std::string("COM3"));
    QCOMPARE(setting().readString("Send1", "Port", ""), std::string("設定ﾎﾟｰﾄ無し"));
  }

  void storedPseudoTerminalIsShownAndSavedUnchanged() {
    // A serial bridge's pseudo-terminal, probed on this machine as the dialog does.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QCOMPARE(grantpt(master), 0);
    QCOMPARE(unlockpt(master), 0);
    const std::string pts = ptsname(master);
    dialog->devices = std::make_unique<config::SystemSerialDevices>();
    std::ofstream(settingPath) << "[Read1]\r\nPort=" << pts << "\r\n[Send1]\r\nPort=" << pts << "\r\n";
    config::loadCommSetting(settingPath, 1);
    showDialog();
    // Each box shows the path as its text and item data, with the no-port item still last.
    for (QComboBox* box : {dialog->ReadBox4, dialog->SendBox4}) {
      QCOMPARE(box->currentText(), qs(pts));
      QCOMPARE(box->currentData().toString(), qs(pts));
      QCOMPARE(box->itemText(box->count() - 1), QString("設定ﾎﾟｰﾄ無し"));
    }
    dialog->Edit1->setText("bridge");
    dialog->Button1Click();
    QCOMPARE(setting().readString("Read1", "Port", ""), pts);
    QCOMPARE(setting().readString("Send1", "Port", ""), pts);
    ::close(master);
  }

  void minimiseAndRestoreKeepsUnsavedEdits() {
    showDialog();
    // keyClicks after clearing types the name as a user would.
    dialog->Edit1->setText("");
    QTest::keyClicks(dialog->Edit1, "Mill 2");
    choose(dialog->ReadBox1, 5);  // 19200
    QVERIFY(dialog->Button1->isEnabled());
    dialog->showMinimized();
    QTRY_VERIFY(dialog->isMinimized());
    dialog->showNormal();
    QTRY_VERIFY(!dialog->isMinimized());
    QCOMPARE(dialog->Edit1->text(), QString("Mill 2"));
    QCOMPARE(dialog->ReadBox1->currentIndex(), 5);
    QVERIFY(dialog->Button1->isEnabled());
    fakePrompts.answer = IDNO;
    dialog->close();
    QCOMPARE(fakePrompts.shown.size(), size_t(1));
    QCOMPARE(setting().readString("Setting1", "Name", ""), std::string("Mill 2"));
    QCOMPARE(setting().readInteger("Read1", "Speed", 0), 5);
    // Opened again, it shows the set as stored.
    dialog->Edit1->setText("not saved");
    // Edit1 was changed while hidden; the show refills it from the set and disables Button1.
    showDialog();
    QCOMPARE(dialog->Edit1->text(), QString("Mill 2"));
    QVERIFY(!dialog->Button1->isEnabled());
  }

  void excludedPortsAreLeftOut() {
    // com3 removes COM3 and /dev/ttyUSB1 removes itself, leaving COM1 and the no-port item.
    OptionValues.ExcludedPort1 = "com3";
    OptionValues.ExcludedPort2 = "/dev/ttyUSB1";
    showDialog();
    QStringList items;
    for (int i = 0; i < dialog->ReadBox4->count(); ++i) items << dialog->ReadBox4->itemText(i);
    QCOMPARE(items, QStringList({"COM1", "設定ﾎﾟｰﾄ無し"}));
    QCOMPARE(dialog->ReadBox4->currentIndex(), 0);
    // IsPortUsable(3) is false through the exclusion, and IsPortUsable(2) because /dev/ttyS1 is
    // not among the opening paths.
    QVERIFY(!dialog->IsPortUsable(3));
    QVERIFY(dialog->IsPortUsable(1));
    QVERIFY(!dialog->IsPortUsable(2));
  }

  void storedIndexOutsideItsListIsKept() {
    // Speed 9 and CRLF_Type 44 lie outside their lists, so the boxes show no selection, yet the
    // save writes the stored numbers back.
    std::ofstream(settingPath) << "[Read1]\r\nSpeed=9\r\nBuff=-1\r\n[Send1]\r\nCRLF_Type=44\r\n";
    config::loadCommSetting(settingPath, 1);
    showDialog();
    QCOMPARE(dialog->ReadBox1->currentIndex(), -1);
    QCOMPARE(dialog->ReadBox1->currentText(), QString());
    QCOMPARE(dialog->SendBox13->currentIndex(), -1);
    dialog->Edit1->setText("x");
    dialog->Button1Click();
    QCOMPARE(setting().readInteger("Read1", "Speed", 0), 9);
    QCOMPARE(setting().readInteger("Send1", "CRLF_Type", 0), 44);
    // Not the tape reader, so its start signal is off; the buffer's stored index is kept.
    QCOMPARE(setting().readInteger("Read1", "Buff", 0), -1);
    QCOMPARE(setting().readInteger("Read1", "RSignal", 0), 1);
  }

  void fontColourAndPositionGroups() {
    showDialog();
    // The hook supplies the colour choice; returning std::nullopt means cancelled.
    dialog->colorDialogHook = [](const QColor&) { return std::optional<QColor>(QColor(0x12, 0x34, 0x56)); };
    QVERIFY(!dialog->SRBtn1->isEnabled());
    // Checking SRChkBox1 enables the font and colour buttons.
    dialog->SRChkBox1->click();
    QVERIFY(dialog->SRBtn1->isEnabled() && dialog->SRBtn2->isEnabled() && dialog->SRBtn3->isEnabled());
    dialog->SRBtn1->click();
    QCOMPARE(dialog->SRLab2->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));
    // This hook answers only when handed black, so the background button must pass the current
    // background as the starting colour.
    dialog->colorDialogHook = [](const QColor& initial) {
      return initial == QColor(0, 0, 0) ? std::optional<QColor>(QColor(255, 255, 224)) : std::nullopt;
    };
    dialog->SRBtn2->click();
    QCOMPARE(dialog->SRLab2->palette().color(QPalette::Window), QColor(255, 255, 224));
    // OK on the font shown keeps the stored name that stands for it; another font is stored by its name.
    dialog->fontDialogHook = [](const QFont& initial) {
      QFont f(QFontInfo(initial).family());
      f.setPointSize(initial.pointSize() + 4);
      return std::optional<QFont>(f);
    };
    // Same family, 4 points larger: the sample goes to 16 points, so it started at 12, and the
    // stored name ＭＳ ゴシック is kept because it stands for the font shown.
    dialog->SRBtn3->click();
    QCOMPARE(dialog->sampleFontSize(), 16);
    QCOMPARE(dialog->sampleFontName(), std::string("ＭＳ ゴシック"));
    dialog->fontDialogHook = [](const QFont& initial) {
      QFont f("Noto Sans Mono CJK JP Test Family");
      f.setPointSize(initial.pointSize());
      return std::optional<QFont>(f);
    };
    dialog->SRBtn3->click();
    QCOMPARE(dialog->sampleFontName(), std::string("Noto Sans Mono CJK JP Test Family"));
    QCOMPARE(dialog->sampleFontSize(), 16);
    SavedMainBounds = TWindowBounds{33, 44, 555, 666};
    dialog->Button1Click();
    config::IniFile ini = setting();
    QCOMPARE(ini.readString("Setting1", "Font Chg", ""), std::string("1"));
    QCOMPARE(ini.readString("Setting1", "Font Name", ""), std::string("Noto Sans Mono CJK JP Test Family"));
    QCOMPARE(ini.readInteger("Setting1", "Font Size", 0), 16);
    // Colours are stored with red in the low byte: QColor(0x12, 0x34, 0x56) becomes 0x563412, and
    // (255, 255, 224) becomes 0xE0FFFF.
    QCOMPARE(ini.readInteger("Setting1", "Font Color", 0), 0x563412);
    QCOMPARE(ini.readInteger("Setting1", "Screen Color", 0), 0xE0FFFF);
    // With SRChkBox2 unchecked, Pos Chg is 0, yet the main window's bounds are written: Pos Top 33
    // and Pos Width 666 from SavedMainBounds {33, 44, 555, 666}.
    QCOMPARE(ini.readString("Setting1", "Pos Chg", ""), std::string("0"));
    QCOMPARE(ini.readInteger("Setting1", "Pos Top", 0), 33);
    QCOMPARE(ini.readInteger("Setting1", "Pos Width", 0), 666);

    // A cancelled colour dialog changes nothing but still marks the dialog changed.
    dialog->colorDialogHook = [](const QColor&) { return std::nullopt; };
    dialog->SRBtn1->click();
    QCOMPARE(dialog->sampleTextColor(), 0x563412);
    QVERIFY(dialog->Button1->isEnabled());
  }

  void positionBoxAloneStoresNothing() {
    showDialog();
    // Checking the position box alone marks a change, but the save writes neither flag, and the
    // next show has the box unchecked.
    dialog->SRChkBox2->click();
    QVERIFY(dialog->Button1->isEnabled());
    dialog->Button1Click();
    QVERIFY(!setting().valueExists("Setting1", "Pos Chg"));
    QVERIFY(!setting().valueExists("Setting1", "Font Chg"));
    dialog->hide();
    showDialog();
    QVERIFY(!dialog->SRChkBox2->isChecked());
  }

  void folderButton() {
    QTemporaryDir stored;
    std::ofstream(settingPath) << "[Setting1]\r\nDirPath_Sub=" << stored.path().toStdString() << "\r\n";
    config::loadCommSetting(settingPath, 1);
    showDialog();
    std::string caption, start;
    // The hook receives the caption and the folder to start in; the start is the stored folder,
    // not the typed text.
    dialog->folderDialogHook = [&](const std::string& c, const std::string& s) {
      caption = c;
      start = s;
      return std::optional<std::string>("/data/NC 1");
    };
    dialog->SRLab1->setText("typed");
    dialog->SRBtn0->click();
    QCOMPARE(caption, "現ﾃﾞｨﾚｸﾄﾘ " + stored.path().toStdString());
    QCOMPARE(start, stored.path().toStdString());
    QCOMPARE(dialog->SRLab1->text(), QString("/data/NC 1"));
    // Cancelled: the stored folder, which exists, comes back.
    dialog->folderDialogHook = [](const std::string&, const std::string&) { return std::nullopt; };
    dialog->SRBtn0->click();
    QCOMPARE(dialog->SRLab1->text(), stored.path());
    dialog->SRLab1->setText("/data/NC 1");
    dialog->Button1Click();
    QCOMPARE(setting().readString("Setting1", "DirPath_Sub", ""), std::string("/data/NC 1"));
  }

  void testMailAddressCheckAndResult() {
    TempFolder bin;
    // Writes a shell script with the given body into the temporary folder and makes it executable.
    auto script = [&](const char* name, const char* body) {
      std::string path = bin.file(name);
      std::ofstream(path) << "#!/bin/sh\n" << body;
      chmod(path.c_str(), 0755);
      return path;
    };
    // The mail settings are kept here and restored at the end, as MailSettings is shared state.
    mail::Settings saved = Utility.MailSettings();
    Utility.MailSettings().waitMs = 0;
    showDialog();
    // abc is refused at once with a prompt, and no send is started.
    dialog->OpLab5->setText("abc");
    dialog->OpBtn->click();
    QCOMPARE(promptTexts(), std::string("ﾃｽﾄ送信:ﾒｰﾙｱﾄﾞﾚｽ確認|"));
    QVERIFY(!dialog->testMailRunning());

    struct Case {
      const char* body;
      const char* text;
      PromptIcon icon;
    } cases[] = {
        {"cat > \"$0.mail\"\nexit 0\n", "ﾃｽﾄﾒｰﾙを送信しました｡", PromptIcon::Information},
        {"cat > /dev/null\nexit 75\n", "ﾃｽﾄﾒｰﾙを送信できません｡\nﾒｰﾙ送信ﾌﾟﾛｸﾞﾗﾑ(sendmail)がｴﾗｰを返しました｡",
         PromptIcon::Error},
    };
    // The first script writes its input to its own path plus .mail and exits 0; the second
    // discards it and exits 75, which the form reports as an error from the mail program.
    int n = 0;
    for (const Case& c : cases) {
      fakePrompts.shown.clear();
      Utility.MailSettings().program = script(("sendmail" + std::to_string(n++)).c_str(), c.body);
      dialog->OpLab5->setText("nc@example.com");
      dialog->OpLab6->setText("試験");
      dialog->OpBtn->click();
      // The window goes on while the mail is handed over.
      QVERIFY(dialog->testMailRunning());
      QVERIFY(!dialog->OpBtn->isEnabled());
      // The send runs while the window stays responsive, and the result prompt is awaited for up
      // to 30 seconds.
      QTRY_VERIFY_WITH_TIMEOUT(!fakePrompts.shown.empty(), 30000);
      QCOMPARE(fakePrompts.shown[0].caption, std::string("ﾃｽﾄ送信"));
      QCOMPARE(fakePrompts.shown[0].text, std::string(c.text));
      QCOMPARE(fakePrompts.shown[0].icon, c.icon);
      QVERIFY(dialog->OpBtn->isEnabled());
    }
    // sendmail0.mail holds the message the form handed over, with the To header and the body line.
    const std::string message = readBytes(bin.file("sendmail0.mail"));
    QVERIFY(message.find("To: nc@example.com\n") != std::string::npos);
    QVERIFY(message.find("\nﾃｽﾄ送信\n") != std::string::npos);
    Utility.MailSettings() = saved;
    // Unsaved fields were used as they stood; nothing was saved.
    QVERIFY(!QFile::exists(qs(settingPath)));
  }
};

QTEST_MAIN(SetdataFormTest)
#include "setdata_form_test.moc"

// The setting-set dialog and the option dialog opened from the main window: a save applies the set's
// font, colours and bounds at once; the option dialog refreshes the size text and the title; both
// stay shut during a transfer.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <functional>

#include "app/main_form.h"
#include "config/comm_setting.h"
#include "config/ini_file.h"
#include "config/main_ini.h"
#include "config/options.h"
#include "config/qt/option_form.h"
#include "config/qt/setdata_form.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"

namespace {

// A device source that lists no device names and reports only /dev/ttyS1 as openable.
class NoDevices : public config::SerialDevices {
 public:
  std::vector<std::string> names(const std::string&) const override { return {}; }
  bool opens(const std::string& path) const override { return path == "/dev/ttyS1"; }
};

// Runs the steps while the modal dialog that the action opens is up; false when none came up.
bool whileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& steps) {
  // The single-shot timer fires inside the event loop of the modal dialog that open() starts. If
  // open() shows no dialog, the timer finds no active modal widget and leaves ran false.
  bool ran = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    ran = true;
    steps(modal);
    // Closes the dialog if the steps did not, so open() can return.
    if (modal->isVisible()) modal->close();
  });
  open();
  // When no dialog opened, this runs the pending timer now, while ran and steps, which it captures
  // by reference, are still alive.
  if (!ran) QCoreApplication::processEvents();
  return ran;
}

}  // namespace

class SettingsWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Answers Yes by default; single tests switch it to No before a closing prompt.
  RecordingPrompts prompts_{IDYES};

  // Makes a shown window and waits 10 ms for it to settle. It then installs the recorder, clears
  // earlier prompts and resets the answer to Yes.
  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    QTest::qWait(10);
    setPromptService(&prompts_);
    prompts_.shown.clear();
    prompts_.answer = IDYES;
    return form;
  }

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
  }
  // Runs before each test function, so every test starts from defaults with neither ini file
  // present.
  void init() {
    QFile::remove(home_.filePath("Setting.ini"));
    QFile::remove(home_.filePath("TesvoV3.INI"));
  }

  void settingButtonSavesAndTheWindowTakesTheLookAtOnce() {
    auto form = makeForm();
    // The default text colour is green.
    QCOMPARE(form->RichEdit1->color(), QColor(0, 255, 0));
    const bool opened = whileModal([&] { form->SpeedButton[11]->click(); }, [&](QWidget* modal) {
      QCOMPARE(modal, static_cast<QWidget*>(SetdataForm));
      // The dialog is centred horizontally on the main window.
      QCOMPARE(SetdataForm->x(), form->x() + form->width() / 2 - SetdataForm->width() / 2);
      // The first colour pick starts from the green text colour and returns yellow; any other pick
      // returns navy (0,0,128). The results are yellow text on navy paper.
      SetdataForm->colorDialogHook = [](const QColor& initial) {
        return std::optional<QColor>(initial == QColor(0, 255, 0) ? QColor(255, 255, 0) : QColor(0, 0, 128));
      };
      SetdataForm->fontDialogHook = [](const QFont&) {
        QFont f("DejaVu Sans Mono");
        f.setPointSize(20);
        return std::optional<QFont>(f);
      };
      // SRChkBox1 is the font box and SRChkBox2 the position box; the three buttons in between
      // pick colours and the font.
      SetdataForm->SRChkBox1->click();
      SetdataForm->SRBtn1->click();
      SetdataForm->SRBtn2->click();
      SetdataForm->SRBtn3->click();
      SetdataForm->SRChkBox2->click();
      SetdataForm->Edit1->setText("横型MC");
      SetdataForm->Button1->click();
      // Applied while the dialog is still open.
      QCOMPARE(form->RichEdit1->color(), QColor(255, 255, 0));
      QCOMPARE(form->RichEdit1->paper(), QColor(0, 0, 128));
      QCOMPARE(form->RichEdit1->font().pointSize(), 20);
      QCOMPARE(form->RichEdit1->font().family(), QString("DejaVu Sans Mono"));
      QVERIFY(form->Panel3->styleSheet().contains("#ffff00"));
      QCOMPARE(form->SetMenu->title(), QString("通信設定切換(横型MC)"));
      QCOMPARE(form->Set[1]->text(), QString("横型MC"));
      // Once the save has been applied, the save button stays disabled until something changes
      // again.
      QVERIFY(!SetdataForm->Button1->isEnabled());
    });
    QVERIFY(opened);
    QVERIFY(prompts_.shown.empty());
    config::IniFile ini(config::settingIniPath());
    QCOMPARE(ini.readString("Setting1", "Pos Chg", ""), std::string("1"));
    QCOMPARE(ini.readInteger("Setting1", "Pos Left", -1), form->x());
    QCOMPARE(ini.readInteger("Setting1", "Pos Width", -1), form->width());
    // Yellow RGB(255,255,0) is stored with blue in the high byte: 0x00 blue, 0xFF green, 0xFF red
    // gives 0x00FFFF.
    QCOMPARE(ini.readInteger("Setting1", "Font Color", -1), 0x00FFFF);
    // The dialog's own place goes to the main ini file, not to the set file.
    QCOMPARE(config::IniFile(IniPath).readInteger("SetdataPos", "Left", -1), SetdataForm->x());
  }

  void setsStoreWindowsFontNamesAndTheScreenShowsTheStandIn() {
    // A Windows font name is stored in the set, and the window shows a font that exists here. With
    // no pick, the stored default maps to the CJK monospace font; a name without a match is stored
    // and shown as it is.
    const struct {
      const char* picked;  // nullptr: no font chosen
      const char* stored;
      const char* shown;
    } cases[] = {
        {nullptr, "ＭＳ ゴシック", "Noto Sans Mono CJK JP"},
        {"Noto Sans CJK JP", "ＭＳ Ｐゴシック", "Noto Sans CJK JP"},
        {"DejaVu Sans Mono", "DejaVu Sans Mono", "DejaVu Sans Mono"},
    };
    for (const auto& c : cases) {
      QFile::remove(home_.filePath("Setting.ini"));
      auto form = makeForm();
      QVERIFY(whileModal([&] { form->SpeedButton11Click(); }, [&](QWidget*) {
        SetdataForm->SRChkBox1->click();
        if (c.picked) {
          SetdataForm->fontDialogHook = [&](const QFont&) { return std::optional<QFont>(QFont(c.picked)); };
          SetdataForm->SRBtn3->click();
        }
        SetdataForm->Button1->click();
      }));
      QCOMPARE(config::IniFile(config::settingIniPath()).readString("Setting1", "Font Name", ""), std::string(c.stored));
      QCOMPARE(form->RichEdit1->font().family(), QString(c.shown));
    }
  }

  // The files may hold any int: the font gets a size that its heights can be worked out from, and
  // the window a place on the screen.
  void extremeValuesOfASetAreClamped() {
    // Font sizes in the set file: the int maximum is clamped to kLargestFontPoints and the int
    // minimum falls back to 12. 1638 and 20 are kept as they are.
    const struct {
      const char* size;
      int points;
    } cases[] = {{"2147483647", config::kLargestFontPoints}, {"-2147483648", 12}, {"1638", 1638}, {"20", 20}};
    for (const auto& c : cases) {
      std::ofstream(home_.filePath("Setting.ini").toStdString())
          << "[Setting1]\r\nFont Chg=1\r\nFont Size=" << c.size
          << "\r\nPos Chg=1\r\nPos Top=-2147483648\r\nPos Left=2147483647\r\nPos Height=2147483647\r\nPos Width=-2147483648\r\n";
      auto form = makeForm();
      QCOMPARE(form->RichEdit1->editorFont().pointSize(), c.points);
      // The clamped size must still give a positive pixel height.
      QVERIFY2(form->RichEdit1->fontPixelHeight() > 0, c.size);
      const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
      // Even with extreme position values, the window must overlap the available screen area.
      QVERIFY2(screen.intersects(form->frameGeometry()), c.size);
    }
    QFile::remove(home_.filePath("Setting.ini"));
  }

  void clearingThePositionBoxMovesTheWindowToItsMainBounds() {
    // The main bounds are 30,40 and 680×450; the set's own place is 6,5 and 700×460, and that one
    // wins while the position box is on.
    std::ofstream(home_.filePath("TesvoV3.INI").toStdString()) << "[Main]\r\nLeft=30\r\nTop=40\r\nWidth=680\r\nHeight=450\r\n";
    std::ofstream(home_.filePath("Setting.ini").toStdString())
        << "[Setting1]\r\nFont Chg=1\r\nPos Chg=1\r\nPos Top=5\r\nPos Left=6\r\nPos Height=460\r\nPos Width=700\r\n";
    auto form = makeForm();
    QCOMPARE(form->x(), 6);
    QCOMPARE(form->y(), 5);
    QVERIFY(whileModal([&] { form->SpeedButton11Click(); }, [&](QWidget*) {
      QVERIFY(SetdataForm->SRChkBox1->isChecked());
      QVERIFY(SetdataForm->SRChkBox2->isChecked());
      SetdataForm->SRChkBox2->click();
      // Closing with unsaved changes and the answer No saves first.
      prompts_.answer = IDNO;
      // Button2 closes the dialog. The single prompt about unsaved changes gets No, which saves,
      // so Pos Chg becomes 0 and the window moves to its main bounds.
      SetdataForm->Button2->click();
    }));
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(config::IniFile(config::settingIniPath()).readString("Setting1", "Pos Chg", ""), std::string("0"));
    QCOMPARE(form->x(), 30);
    QCOMPARE(form->y(), 40);
    QCOMPARE(form->width(), 680);
    QCOMPARE(form->height(), 450);
  }

  void savingLeavesTheWindowWhereItIs() {
    const char* ownPlace = "[Setting1]\r\nFont Chg=1\r\nPos Chg=1\r\nPos Top=5\r\nPos Left=6\r\nPos Height=460\r\nPos Width=700\r\n";
    const struct {
      const char* name;
      const char* mainIni;     // nullptr: no file
      const char* settingIni;  // nullptr: no file
      bool moved;              // the user moved the window after the start
      int boxClicks;           // 1: the font box, 2: the font and the position box
      bool ownAfter;           // where the close stores the place: the set's "Pos" keys or [Main]
    } cases[] = {
        {"new folder", nullptr, nullptr, false, 0, false},
        {"moved since the last close", "[Main]\r\nLeft=30\r\nTop=40\r\nWidth=680\r\nHeight=450\r\n", nullptr, true, 0, false},
        {"own place, font box kept", nullptr, ownPlace, true, 0, true},
        {"own place, font box cleared", nullptr, ownPlace, true, 1, true},
        {"own place chosen now", nullptr, nullptr, true, 2, true},
    };
    for (const auto& c : cases) {
      init();
      if (c.mainIni) std::ofstream(home_.filePath("TesvoV3.INI").toStdString()) << c.mainIni;
      if (c.settingIni) std::ofstream(home_.filePath("Setting.ini").toStdString()) << c.settingIni;
      auto form = makeForm();
      // Inside the work area: a window that sticks out of it is brought back by every load.
      if (c.moved) form->move(90, 70);
      // Whatever the ini files held, saving must never move or resize the window from this
      // rectangle.
      const QRect before(form->pos(), form->size());
      // Two openings of the dialog, the first with two saves.
      for (int opening = 0; opening < 2; ++opening) {
        QVERIFY2(whileModal([&] { form->SpeedButton11Click(); }, [&](QWidget*) {
          if (opening == 0) {
            if (c.boxClicks >= 1) SetdataForm->SRChkBox1->click();
            if (c.boxClicks >= 2) SetdataForm->SRChkBox2->click();
          }
          // The first opening saves twice and the second once.
          for (int save = 0; save < 2 - opening; ++save) {
            // Each new name makes the set dirty again, so Button1 can save once more.
            SetdataForm->Edit1->setText(QString("名前%1%2").arg(opening).arg(save));
            SetdataForm->Button1->click();
            QVERIFY2(!SetdataForm->Button1->isEnabled(), c.name);
            const QRect now(form->pos(), form->size());
            QVERIFY2(now == before, qPrintable(QString("%1: the window went from %2,%3 to %4,%5")
                                                   .arg(c.name).arg(before.x()).arg(before.y()).arg(now.x()).arg(now.y())));
          }
        }), c.name);
      }
      QVERIFY2(prompts_.shown.empty(), c.name);
      form->close();
      // After the close, the place is read back from the set's Pos keys or from [Main], as
      // ownAfter says, and must equal the rectangle from before the saves.
      const config::IniFile setting(config::settingIniPath()), main(IniPath);
      const QRect stored =
          c.ownAfter ? QRect(setting.readInteger("Setting1", "Pos Left", -1), setting.readInteger("Setting1", "Pos Top", -1),
                             setting.readInteger("Setting1", "Pos Width", -1), setting.readInteger("Setting1", "Pos Height", -1))
                     : QRect(main.readInteger("Main", "Left", -1), main.readInteger("Main", "Top", -1),
                             main.readInteger("Main", "Width", -1), main.readInteger("Main", "Height", -1));
      QVERIFY2(stored == before, c.name);
    }
  }

  void portListsOnTheWindowsDialog() {
    auto form = makeForm();
    QVERIFY(whileModal([&] { form->SpeedButton11Click(); }, [&](QWidget*) {
      // Swaps in the empty device source and runs FormShow again so the port list is rebuilt from
      // it.
      SetdataForm->devices = std::make_unique<NoDevices>();
      SetdataForm->FormShow();
      // The list has three entries although the source names none.
      QCOMPARE(SetdataForm->SendBox4->count(), 3);
      // The stored COM1 does not open now: kept, marked, and still chosen.
      QCOMPARE(SetdataForm->SendBox4->itemText(0), QString("COM2"));
      QCOMPARE(SetdataForm->SendBox4->itemText(1), QString("COM1 (使用不可)"));
      QCOMPARE(SetdataForm->SendBox4->itemText(2), QString("設定ﾎﾟｰﾄ無し"));
      QCOMPARE(SetdataForm->SendBox4->currentIndex(), 1);
    }));
  }

  void optionMenuRefreshesSizeAndTitleAfterItCloses() {
    auto form = makeForm();
    const QString path = home_.filePath("O1000.nc");
    std::ofstream(path.toStdString(), std::ios::binary) << "O1000\r\nG01X10.\r\nM30\r\n";
    form->WMDropFiles({path});
    QVERIFY(form->windowTitle().contains(path));
    const QString bytesText = form->StatusBar1->panel(0);
    QVERIFY(whileModal([&] { form->setting_op->trigger(); }, [&](QWidget* modal) {
      QCOMPARE(modal, static_cast<QWidget*>(OptionForm));
      for (int row : {0, 21}) {
        QComboBox* pick = OptionForm->pickList(row);
        pick->setCurrentIndex(0);
        // Emitted by hand because QComboBox emits activated only on a user's choice, not on
        // setCurrentIndex.
        emit pick->activated(0);
      }
      // Any prompt raised when the dialog closes gets No.
      prompts_.answer = IDNO;
    }));
    QCOMPARE(OptionValues.TitleFileNameOnly, std::string("Y"));
    QVERIFY(!form->windowTitle().contains(path));
    QVERIFY(form->windowTitle().contains("O1000.nc"));
    // The size text in panel 0 changes and shows metres.
    QVERIFY(form->StatusBar1->panel(0) != bytesText);
    QVERIFY(form->StatusBar1->panel(0).contains("ﾒｰﾄﾙ"));
    OptionValues = TOptionValues{};
  }

  // Another instance on the same folder saves while this one runs: both dialogs show what the files
  // hold when they open, and neither a save nor the close writes back what this one did not change.
  void dialogsShowWhatAnotherInstanceSavedAndTheCloseKeepsIt() {
    std::ofstream(home_.filePath("Setting.ini").toStdString()) << "[Send1]\r\nSpeed=5\r\n";
    auto form = makeForm();
    // Writes straight to the file, as another process would, behind this window's back.
    auto otherInstance = [](const std::string& path, const char* section, const char* key, const char* value) {
      QVERIFY(config::writeIniString(path, section, key, value));
    };
    otherInstance(config::settingIniPath(), "Send1", "Speed", "3");
    otherInstance(IniPath, "Options", "op3", "Y");
    otherInstance(IniPath, "Setting", "ModemePort1", "COM7");
    otherInstance(IniPath, "Setting", "DC3(0X93)", "N");

    QVERIFY(whileModal([&] { form->SpeedButton11Click(); }, [&](QWidget*) {
      // The speed written by the other instance (3) is shown, not the 5 that was in the file when
      // the window opened.
      QCOMPARE(SetdataForm->SendBox1->currentIndex(), 3);
      SetdataForm->Edit1->setText("B");
      SetdataForm->Button1->click();
    }));
    QVERIFY(whileModal([&] { form->setting_opClick(); }, [&](QWidget*) {
      QCOMPARE(OptionForm->value(0), std::string("Y"));
      QCOMPARE(OptionForm->value(3), std::string("COM7"));
      QCOMPARE(OptionForm->value(5), std::string("N"));
    }));
    config::IniFile setting(config::settingIniPath());
    // Saving the set does not write back the speed this window loaded at its start.
    QCOMPARE(setting.readInteger("Send1", "Speed", -1), 3);
    QCOMPARE(setting.readString("Setting1", "Name", ""), std::string("B"));

    // Further outside changes are made after both dialogs have closed; the close must keep them as
    // well.
    otherInstance(IniPath, "Options", "op1", "Y");
    otherInstance(IniPath, "Setting", "ModemePort2", "/dev/ttyUSB9");
    otherInstance(IniPath, "Print", "LeftMargin", "25");
    form->move(70, 60);
    form->close();
    const config::MainIniValues v = config::readMainIni(IniPath);
    QCOMPARE(v.Options.SelectSend, std::string("Y"));
    QCOMPARE(v.Options.ShowMetres, std::string("Y"));
    QCOMPARE(v.Options.Dc3Is93, std::string("N"));
    QCOMPARE(v.Options.ExcludedPort1, std::string("COM7"));
    QCOMPARE(v.Options.ExcludedPort2, std::string("/dev/ttyUSB9"));
    QCOMPARE(v.Print.LeftMargin, 25);
    QCOMPARE(v.Window.Left, 70);  // its own place is written as ever
    QCOMPARE(v.Window.Top, 60);
    OptionValues = TOptionValues{};
  }

  void bothStayShutDuringATransfer() {
    auto form = makeForm();
    // false locks the window as during a transfer.
    form->SetControlsForTransfer(false);
    QVERIFY(!form->SpeedButton[11]->isEnabled());
    QVERIFY(!form->OpMenu->isEnabled());
    // A false result means neither dialog opened.
    QVERIFY(!whileModal([&] { form->SpeedButton11Click(); }, [](QWidget*) {}));
    QVERIFY(!whileModal([&] { form->setting_opClick(); }, [](QWidget*) {}));
    form->SetControlsForTransfer(true);
    QVERIFY(form->SpeedButton[11]->isEnabled());
    QVERIFY(form->OpMenu->isEnabled());
  }
};

QTEST_MAIN(SettingsWindowTest)
#include "settings_window_test.moc"

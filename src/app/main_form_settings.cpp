// The main INI file read at creation and written at close, and the setting sets.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include "app/main_form.h"
#include "app/ui_fonts.h"
#include "config/command_line.h"
#include "config/comm_setting.h"
#include "util/atomic_file.h"
#include "util/cp932.h"
#include "util/font_names.h"
#include "config/file_types.h"
#include "config/ini_file.h"
#include "config/main_ini.h"
#include "config/options.h"
#include "config/qt/setdata_form.h"
#include "editor/qt/nc_editor.h"
#include "util/program_folder.h"
#include "util/prompts.h"
#include "util/qt/window_frame.h"
#include "util/utility.h"
#include "util/window_bounds.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QColor colour(int colorRef) {
  config::Rgb c = config::colorRefToRgb(colorRef);
  return QColor(c.r, c.g, c.b);
}
}  // namespace

TWindowBounds TMainForm::currentBounds() const { return {y(), x(), height(), width()}; }

void TMainForm::applyBounds(const TWindowBounds& stored) {
  // The INI files may ask for any size or place: the window stays on a screen and within its size.
  std::vector<ScreenArea> screens;
  QScreen* primary = QGuiApplication::primaryScreen();
  auto add = [&](QScreen* s) {
    QRect r = s->availableGeometry();
    screens.push_back({r.x(), r.y(), r.width(), r.height()});
  };
  if (primary) add(primary);
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) add(s);
  const TWindowBounds b = fitWindowToScreens(stored, minimumWidth(), minimumHeight(), screens);
  resize(b.Width, b.Height);
  // Sized first: a resize of a window not framed yet takes its place as the inner area's again, and
  // the window would walk up and left, start by start.
  placeFrameAt(this, {b.Left, b.Top});
}

void TMainForm::FormCreate() {
  Document.DocFileName = "無題";
  Document.HasFile = false;
  IniPath = config::mainIniPath();
  // Writes of a run that was killed leave their temporary files beside the INI files and logs.
  removeStaleTempFilesIn(programFolder());
  config::MainIniValues v = config::readMainIni(IniPath);
  applyBounds(v.Window);
  for (int i = 0; i < 5; ++i) Document.RecentFiles[i] = i < static_cast<int>(v.RecentFiles.size()) ? v.RecentFiles[i] : "";
  Document.DataFolder = v.DataFolder;
  // So do receives and saves of a killed run, in the folders that it worked in.
  removeStaleTempFilesIn(Document.DataFolder);
  for (const std::string& recent : Document.RecentFiles)
    if (!recent.empty()) removeStaleTempFilesBeside(recent);
  CurrentSetNo = v.SetNo;
  OptionValues = v.Options;
  PrintOptions = v.Print;
  config::MainIniStored = {v.Options, v.Print};
  RichEdit1->setWrapMode(QsciScintilla::WrapNone);
  Transfer.AbortClicked = false;
  FileFilter = config::buildFileFilter(OptionValues);
  SaveDialogFileName = "無題";
  SetEditStatus(1, "");
  clearIndexList();
  Label2->hide();
  LabeledEdit1->hide();
  LabeledEdit2->hide();
  LabeledEdit1Label->hide();
  LabeledEdit2Label->hide();
  StatusBar2->hide();
  SpeedButton[13]->setEnabled(false);
  SpeedButton[14]->setEnabled(false);
  Requests = TStartRequests{};
  Document.VersionText = " Ver" + Utility.GetFileVersion(executablePath());
  ProgramIndex.Prefix.clear();
  OsCode = Utility.GetOsVersion();
  Document.TitleMode = 5;
  setTitle(config::startTitle(MakeTitle(5, "", "N"), OsCode, OsName));
  runCommandLine();
}

std::vector<std::string> TMainForm::StartArguments;

// Steps L of the command line: the file becomes the document.
void TMainForm::openFromCommandLine(const std::string& file) {
  if (loadAsDocument(file)) SetEditStatus(1, "");
}

void TMainForm::runCommandLine() {
  config::CommandLineContext context{Document.DataFolder, config::joinedSendFilePath(), x(), y(), {}};
  std::string error;
  bool joinedIncomplete = false;
  if (!config::emptyJoinedSendFile(context.JoinedSendFile, &error)) {
    joinedIncomplete = true;
    prompts().show(placedDialog(DialogType::Error, "ﾌｧｲﾙに書き込めません｡\n" + context.JoinedSendFile + "\n" + error,
                                PromptButtons::Ok));
  }
  config::CommandLineReader reader(StartArguments, context);
  while (auto step = reader.next()) {
    switch (step->kind) {
      case config::CommandLineStepKind::Message:
        LastAnswer = prompts().show(step->prompt);
        break;
      case config::CommandLineStepKind::OverwriteQuestion:
        LastAnswer = prompts().show(step->prompt);
        reader.answer(LastAnswer);
        break;
      case config::CommandLineStepKind::JoinPart: {
        RichEdit1->clearText();
        bool loaded = false;
        LoadTextFile(RichEdit1, step->file, true, &loaded);
        if (!loaded) joinedIncomplete = true;
        bool held = true;
        const std::string bytes = loaded ? cp932::toCp932(RichEdit1->textView(), &held) : std::string();
        // A part read from a UTF-8 file may hold a character that Shift-JIS lacks: its "?" would be
        // sent as the program's own. It is left out as a part that could not be read.
        if (!held) {
          loaded = false;
          joinedIncomplete = true;
          prompts().show(placedDialog(DialogType::Error,
                                      "Shift-JISで表せない文字｢" + cp932::missingCharacters(RichEdit1->textView()) +
                                          "｣があります｡\n" + step->file,
                                      PromptButtons::Ok));
        }
        if (loaded && !config::appendToJoinedSendFile(context.JoinedSendFile, bytes, &error)) {
          joinedIncomplete = true;
          prompts().show(placedDialog(DialogType::Error,
                                      "ﾌｧｲﾙに書き込めません｡\n" + context.JoinedSendFile + "\n" + error,
                                      PromptButtons::Ok));
        }
        reader.setDataFolder(Document.DataFolder);
        break;
      }
      case config::CommandLineStepKind::OpenPlainPath:
        if (!RichEdit1->isModified() || AskSaveChanges(SaveDialogFileName, "ﾃﾞｰﾀ保存")) openFromCommandLine(step->file);
        reader.setDataFolder(Document.DataFolder);
        break;
      case config::CommandLineStepKind::OpenDocument:
        openFromCommandLine(step->file);
        reader.setDataFolder(Document.DataFolder);
        break;
    }
  }
  const config::CommandLineResult& r = reader.result();
  Requests.SendRequest = r.SendRequest;
  Requests.ReceiveRequest = r.ReceiveRequest;
  Transfer.TransferFile = r.TransferFile;
  Transfer.CloseAfterTransfer = r.CloseAfterTransfer;
  ExitStatus.commandLineRead(r, joinedIncomplete);
  if (r.SetNo >= 1 && r.SetNo <= 12) CurrentSetNo = r.SetNo;
  if (!r.DataFolder.empty()) Document.DataFolder = r.DataFolder;
}

void TMainForm::FormClose() {
  Timer4->stop();
  config::MainIniValues v;
  v.Window = currentBounds();
  v.RecentFiles.assign(Document.RecentFiles.begin(), Document.RecentFiles.end());
  v.DataFolder = Document.DataFolder;
  v.SetNo = CurrentSetNo;
  v.Options = OptionValues;
  v.Print = PrintOptions;
  std::string error;
  if (!config::writeAtClose(IniPath, config::settingIniPath(), v, CurrentSetNo, config::currentCommSetting(),
                            &config::MainIniStored, &error)) {
    // Reported once; the program still closes.
    prompts().show(placedDialog(DialogType::Error, config::unwritableSettingsText(IniPath, error), PromptButtons::Ok));
  }
  Utility.ScreenSaverActive(true);
}

void TMainForm::LoadCommSetting(int n) {
  config::LoadedSet loaded = config::loadCommSetting(config::settingIniPath(), n);
  for (int i = 1; i <= 12; ++i) Set[i]->setText(q(loaded.MenuCaptions[i - 1]));
  bool wasModified = RichEdit1->isModified();
  QString caption = windowTitle();
  applySetLook(loaded.Look);
  if (!wasModified) {
    RichEdit1->setModified(false);
    setWindowTitle(caption);
    SetEditStatus(4, "");
  }
  const TCommSetting& set = CommSettings[loaded.SetNo];
  applyBounds(config::placeWindowForSet(set, IniPath, SavedMainBounds, Utility.GetWorkArea()));
  Set[loaded.SetNo]->setChecked(true);
  SetMenu->setTitle(q(loaded.SetMenuCaption));
}

QFont TMainForm::editorFont(const std::string& name, int pointSize) {
  // The editor control takes a bare family name and no substitution: give it the stand-in itself.
  QFont f(fontFamilyFor(q(name)));
  f.setPointSize(config::fontPointSize(pointSize));
  return f;
}

void TMainForm::applySetLook(const config::SetLook& look) {
  QFont f = editorFont(look.FontName, look.FontSize);
  QColor text = colour(look.FontColor), paper = colour(look.ScreenColor);
  RichEdit1->setEditorFont(f);
  RichEdit1->setColor(text);
  RichEdit1->setPaper(paper);
  RichEdit1->setCaretForegroundColor(text);
  RichEdit1SelectionChange();   // the overwrite caret's width follows the font
  RichEdit1->setMarginsForegroundColor(text);
  RichEdit1->setMarginsBackgroundColor(paper);
  Panel3->setStyleSheet(QString("QFrame#Panel3 { background: %1; }").arg(text.name()));
}

void TMainForm::storeBoundsOfCurrentSet() {
  std::string error;
  if (!config::storeBoundsForSet(config::settingIniPath(), IniPath, CurrentSetNo, config::currentCommSetting(),
                                 currentBounds(), &error))
    prompts().show(placedDialog(DialogType::Error, config::unwritableSettingsText("", error), PromptButtons::Ok));
}

void TMainForm::Set1Click(int tag) {
  storeBoundsOfCurrentSet();
  CurrentSetNo = config::validSetNo(tag);
  SavedMainBounds = currentBounds();
  LoadCommSetting(CurrentSetNo);
}

void TMainForm::reloadSavedSet(int n) {
  // The load takes the window's place from where the set kept it when it was loaded, which holds
  // the place of the last close (in a new folder nothing, read as 20 right and down of the window):
  // the place is stored there first, as a switch does, so that a save leaves the window where it is.
  storeBoundsOfCurrentSet();
  LoadCommSetting(n);
}

void TMainForm::connectSetdataForm() {
  TSetdataForm::Host& h = SetdataForm->host;
  h.mainBounds = [this] { return currentBounds(); };
  h.editorLook = [this] {
    const QFont f = RichEdit1->font();
    const QColor text = RichEdit1->color(), paper = RichEdit1->paper();
    // The editor shows the stand-in of a Windows font; a set stores the Windows name.
    const std::string family = f.families().isEmpty() ? f.family().toStdString() : f.families().first().toStdString();
    return config::SetLook{fonts::storedFontName(family),
                           f.pointSize(), config::rgbToColorRef(text.red(), text.green(), text.blue()),
                           config::rgbToColorRef(paper.red(), paper.green(), paper.blue())};
  };
  h.loadCommSetting = [this](int n) { reloadSavedSet(n); };
  h.fontFor = [](const std::string& name, int pointSize) { return editorFont(name, pointSize); };
}

// Start-up of the main window and its window-level handlers.
#include "app/main_form.h"
#include "config/comm_setting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>

#include <filesystem>

#include "app/forms.h"
#include "config/file_types.h"
#include "config/options.h"
#include "config/qt/option_form.h"
#include "config/qt/setdata_form.h"
#include "config/qt/user_dialog.h"
#include "editor/nc_file.h"
#include "editor/qt/nc_editor.h"
#include "util/program_folder.h"
#include "util/prompts.h"
#include "util/qt/qt_prompts.h"
#include "util/qt/system_services.h"
#include "util/utility.h"
#include "util/window_bounds.h"

TMainForm* MainForm = nullptr;

namespace {
const char* const kHomePage = "https://tesvo.example.jp/";
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  MainForm = this;
  buildLayout();
  buildMenus();
  buildPopupMenu();
  IndexCombo = new ProgramIndexCombo(ComboBox1);
  connectHandlers();
  connectEditCommands();
  connectTransfer();
  connectJump();
  // Message boxes are owned by this window when the program's own prompt service is in place.
  if (auto* qtPrompts = dynamic_cast<QtPromptService*>(&prompts())) qtPrompts->setParentWindow(this);
  installSystemServices();
  // The application's message hook: F1 completion and the ESC/F3 abort request.
  qApp->installEventFilter(this);
  FormCreate();
}

TMainForm::~TMainForm() {
  qApp->removeEventFilter(this);
  if (MainForm == this) MainForm = nullptr;
}

void TMainForm::connectHandlers() {
  connect(SpeedButton[11], &QToolButton::clicked, this, &TMainForm::SpeedButton11Click);
  connect(SpeedButton[13], &QToolButton::clicked, this, &TMainForm::SpeedButton13Click);
  connect(Menu_ver, &QAction::triggered, this, &TMainForm::Menu_verClick);
  connect(Menu_help1, &QAction::triggered, this, &TMainForm::Menu_help1Click);
  connect(Menu_hp, &QAction::triggered, this, &TMainForm::Menu_hpClick);
  for (QAction* a : {open1}) connect(a, &QAction::triggered, this, &TMainForm::open1Click);
  connect(SpeedButton[1], &QToolButton::clicked, this, &TMainForm::open1Click);
  connect(FileOpen, &QAction::triggered, this, &TMainForm::FileOpenClick);
  connect(SpeedButton[2], &QToolButton::clicked, this, &TMainForm::FileOpenClick);
  connect(FileSave, &QAction::triggered, this, &TMainForm::FileSaveClick);
  connect(SpeedButton[3], &QToolButton::clicked, this, &TMainForm::FileSaveClick);
  connect(FileSaveAs, &QAction::triggered, this, &TMainForm::FileSaveAsClick);
  connect(FileSearch, &QAction::triggered, this, &TMainForm::FileSearchClick);
  connect(FileSearch1, &QAction::triggered, this, &TMainForm::FileSearchClick);
  connect(FileExit1, &QAction::triggered, this, &TMainForm::FileExit1Click);
  connect(PrintSetting, &QAction::triggered, this, &TMainForm::PrintSettingClick);
  connect(FilePrint, &QAction::triggered, this, &TMainForm::FilePrintClick);
  connect(SpeedButton[8], &QToolButton::clicked, this, &TMainForm::FilePrintClick);
  connect(opSave, &QAction::triggered, this, &TMainForm::opSaveClick);
  for (int i = 0; i < 5; ++i)
    connect(MenuFile[i], &QAction::triggered, this, [this, i] { MenuFile0Click(i + 1); });
  for (int n = 1; n <= 12; ++n) connect(Set[n], &QAction::triggered, this, [this, n] { Set1Click(n); });
  connect(DeskTop_set, &QAction::triggered, this, [] { Utility.CreateShortcut(1); });
  connect(SendTo_set, &QAction::triggered, this, [] { Utility.CreateShortcut(2); });
  connect(ono_op, &QAction::triggered, this, &TMainForm::ono_opClick);
  connect(User_op, &QAction::triggered, this, &TMainForm::User_opClick);
  connect(setting_op, &QAction::triggered, this, &TMainForm::setting_opClick);
  for (QAction* a : {Menu_send, Menu_read, Menu_dnc, Menu_log_e})
    connect(a, &QAction::triggered, this, [this, a] { Menu_sendClick(a->property("Tag").toInt()); });
  connect(Timer4, &QTimer::timeout, this, &TMainForm::Timer4Timer);
  connect(BitBtn1, &QToolButton::clicked, this, &TMainForm::BitBtn1Click);
  connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int) { ComboBox1Click(); });
  connect(FileNukidasi, &QAction::triggered, this, &TMainForm::FileNukidasiClick);
  // Every insert or delete moves the first line the next scan has to read again, and ends an F1
  // completion that did not make it. The count goes by the announcements, which come at once; the
  // reports of the changes may come later.
  connect(RichEdit1, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int, int, int, int, int, int, int) {
            if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))
              IndexChanges.note(RichEdit1->lineOfPos(position));
            if (type & (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE))
              ++EditCount;
          });

  RichEdit1->keyHook = [this](QKeyEvent* e, bool down) { RichEdit1KeyDown(e, down); };
  RichEdit1->keyFilter = [this](QChar c) { return RichEdit1KeyPress(c); };
  RichEdit1->mouseHook = [this](QMouseEvent*) { RichEdit1MouseDown(); };
  RichEdit1->wheelHook = [this](QWheelEvent* e) { return RichEdit1MouseWheel(e); };
  RichEdit1->verticalScrollHook = [this](int action) { EditWndProc(action); };
  RichEdit1->dropHook = [this](const QList<QUrl>& urls) { dropUrls(urls); };
  connect(RichEdit1, &QsciScintilla::textChanged, this, &TMainForm::RichEdit1Change);
  connect(RichEdit1, &QsciScintilla::copyAvailable, this, &TMainForm::RichEdit1SelectionFollows);
  connect(RichEdit1, &QsciScintilla::modificationChanged, this, &TMainForm::RichEdit1ModifiedFollows);
  connect(RichEdit1, &QsciScintilla::selectionChanged, this, &TMainForm::RichEdit1SelectionChange);
  connect(RichEdit1, &QsciScintilla::cursorPositionChanged, this, [this] { RichEdit1SelectionChange(); });
  connect(RichEdit1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(RichEdit1->mapToGlobal(p)); });
}

void TMainForm::setTitle(const std::string& title) { setWindowTitle(q(title)); }

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TMainForm::FormShow() {
  // Dropped files are taken by dropEvent (setAcceptDrops in the layout).
  InsertMode = true;
  UpdateRecentFileMenu();
  StatusBar1->setPanel(3, QString::fromUtf8("挿入"));
  RichEdit1->emptyUndoBuffer();
  EditMenuClick();
  LoadCommSetting(CurrentSetNo);
  IdleDone = false;
  // The first time the event queue runs empty.
  QTimer::singleShot(0, this, &TMainForm::AppIdle);

  Completion.Active = false;
  Completion.Words.clear();
  std::string defFile = programFile(".DEF");
  std::string bytes;
  int64_t size = 0;
  if (OptionValues.F1Completion == "Y" && std::filesystem::is_regular_file(defFile) && readWholeFile(defFile, bytes, size))
    Completion.Words = parseCompletionWords(bytes);
  else
    OptionValues.F1Completion = "N";

  send_step->setChecked(OptionValues.StepSend);
  ono_op->setChecked(OptionValues.NoAutoIndex);
  Document.BreakpointLine = -1;
  jump_bp->setEnabled(false);
  RichEdit1->setFocus();
}

void TMainForm::AppIdle() {
  if (IdleDone) return;
  const bool requested = Requests.SendRequest == 'Y' || Requests.ReceiveRequest == 'Y';
  if (Requests.SendRequest == 'Y') {
    Requests.SendRequest = 'N';
    // The scan of the file just loaded is still pending; a DNC send would refuse to wait for it.
    if (config::currentCommSetting().SendDnc != 0 && !ProgramIndex.Complete && RichEdit1->length() > 0)
      BitBtn1Click();
    SpeedButton[10]->click();
  }
  if (Requests.ReceiveRequest == 'Y') {
    Requests.ReceiveRequest = 'N';
    receiveFromCommandLine();
  }
  // A command-line transfer has run to its ending inside the calls above; one refused before it
  // began has left none. The selection dialog's send comes later.
  if (requested && !SelectionDialogOpen) ExitStatus.transferOver();
  IdleDone = true;
}

bool TMainForm::FormCloseQuery() {
  if (transferRunning()) {
    // A running transfer is stopped first; the window stays.
    Transfer.AbortRequested = true;
    return false;
  }
  if (!RichEdit1->isModified()) return true;
  int r = prompts().show(Prompt::box("編集", SaveDialogFileName + " への変更を保存しますか？",
                                     PromptButtons::YesNoCancel, PromptIcon::Exclamation));
  if (r == IDCANCEL) return false;
  if (r == IDYES) {
    SaveDialogTitle = "ﾃﾞｰﾀ保存";
    FileSaveAsClick();
    if (RichEdit1->isModified()) return false;
  }
  RichEdit1->clearText();
  RichEdit1->setModified(false);
  return true;
}

void TMainForm::closeEvent(QCloseEvent* e) {
  if (!FormCloseQuery()) {
    e->ignore();
    return;
  }
  FormClose();
  e->accept();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
  if (e->mimeData()->hasUrls()) {
    dropUrls(e->mimeData()->urls());
    e->acceptProposedAction();
  }
}

void TMainForm::dropUrls(const QList<QUrl>& urls) {
  std::vector<std::string> files;
  for (const QUrl& url : urls) {
    // toLocalFile() would turn the bytes of a name that is no UTF-8 into U+FFFD: the file's own
    // bytes are the percent-encoded path.
    files.push_back(url.isLocalFile()
                        ? QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString()
                        : url.toString().toStdString());
  }
  WMDropFiles(files);
}

void TMainForm::WMDropFiles(const QStringList& files) {
  std::vector<std::string> paths;
  for (const QString& f : files) paths.push_back(f.toStdString());
  WMDropFiles(paths);
}

void TMainForm::WMDropFiles(const std::vector<std::string>& files) {
  if (files.empty() || files.size() > 2) return;
  // A transfer owns the editor until it ends.
  if (dropRefused()) return;
  const std::string& name = files.front();
  if (!std::filesystem::is_regular_file(name)) return;   // a folder or a vanished file
  if (RichEdit1->isModified() && !AskSaveChanges(SaveDialogFileName, "ﾃﾞｰﾀ保存")) return;
  // The load replaces the text only when the file is taken.
  if (loadAsDocument(name)) ShowCaretPos();
}

void TMainForm::SpeedButton11Click() {
  // A shortcut or a queued click must not change the set under a running transfer.
  if (TransferLocked || Transfer.Active) return;
  SavedMainBounds = currentBounds();
  if (!SetdataForm) createForms(this);
  SetdataForm->exec();
}

void TMainForm::setting_opClick() {
  if (TransferLocked || Transfer.Active) return;
  SavedMainBounds = currentBounds();
  if (!OptionForm) createForms(this);
  OptionForm->exec();
  // The size in metres or bytes and the title's form may have changed.
  if (Document.DocSize > 0) {
    SetEditStatus(0, FormatDataSize(Document.DocSize));
    setTitle(MakeTitle(Document.TitleMode, Document.DocFileName, OptionValues.TitleFileNameOnly));
  }
}

void TMainForm::User_opClick() {
  SavedMainBounds = currentBounds();
  if (!User) createForms(this);
  User->exec();
  FileFilter = config::buildFileFilter(OptionValues);
}

void TMainForm::SpeedButton13Click() {
  Transfer.AbortRequested = true;
  Utility.ScreenSaverActive(true);
  Transfer.AbortClicked = true;
  // Ending an index scan unlocks the window, which a transfer (or the selection dialog before its
  // send) still holds locked: a second transfer could start on the same port before the first ends.
  if (!ProgramIndex.Complete && !Transfer.Active && !TransferLocked) AbortExtraction(true, 0);
}

void TMainForm::Menu_verClick() {
  QMessageBox::about(this, "TesvoV3",
                     q("TesvoV3" + Document.VersionText + "\nCopyright (C) TesvoV3 developers"));
}

void TMainForm::Menu_help1Click() {
  std::string help = programFile(".chm");
  if (std::filesystem::is_regular_file(help)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(q(help)));
    return;
  }
  prompts().show(Prompt::box("ｴﾗｰ", "ﾍﾙﾌﾟﾌｧｲﾙが見つかりません｡", PromptButtons::Ok, PromptIcon::Exclamation));
}

void TMainForm::Menu_hpClick() { QDesktopServices::openUrl(QUrl(kHomePage)); }

#pragma once
// The main window: the editor, its tool bar, program-number row, status bars and menus. Its handlers
// keep the names of the window's events and delegate the work to the logic libraries.
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <functional>
#include <memory>
#include <optional>

#include "app/window_transfer_host.h"
#include "comm/comm_engine.h"
#include "comm/dnc_send.h"
#include "comm/receive_procedure.h"
#include "comm/send_procedure.h"
#include "comm/serial_line.h"
#include "comm/transfer_state.h"
#include "config/comm_setting.h"
#include "config/exit_status.h"
#include "editor/completion.h"
#include "editor/document.h"
#include "editor/line_end.h"
#include "editor/program_index.h"
#include "editor/qt/program_index_combo.h"
#include "util/prompts.h"
#include "util/window_bounds.h"

class NcEditor;
class QPrinter;
class QsciScintilla;
class FindDialog;
class ReplaceDialog;

struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string folder;
  std::string fileName;
  int filterIndex = 1;
};
struct FileChoice {
  std::string path;
  int filterIndex = 0;   // 1-based entry chosen, 0 when unknown
};

// The send and receive requests that the command line leaves for the first idle moment.
struct TStartRequests {
  char SendRequest = 'N';
  char ReceiveRequest = 'N';
};

// A status bar of panels side by side, each as wide as it was designed. A window narrower than all
// of them cuts the last ones off at its edge; a panel is never squeezed under its text.
class StatusPanels : public QStatusBar {
 public:
  StatusPanels(const std::vector<int>& widths, const std::vector<Qt::Alignment>& align, QWidget* parent);
  void setPanel(int i, const QString& text);
  // The whole text of the panel, also when it shows it shortened.
  QString panel(int i) const;
  int count() const { return static_cast<int>(labels_.size()); }
  // The panel widens for its text up to maxWidth; a longer text is shortened in the middle and
  // shown whole in the panel's tool tip.
  void fitToText(int i, int maxWidth);
  QLabel* label(int i) const { return i >= 0 && i < count() ? labels_[i] : nullptr; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  struct Fit {
    int designed = 0;
    int max = 0;   // 0: the panel keeps its width
  };
  void placePanels();
  std::vector<QLabel*> labels_;
  std::vector<QString> texts_;
  std::vector<Fit> fits_;
  std::vector<int> widths_;
};

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Start-up and window handlers.
  void FormCreate();
  void FormShow();
  void AppIdle();
  bool FormCloseQuery();
  // Dropped files by their paths' bytes (a name copied from another system need not be UTF-8); the
  // list of texts is for names that are.
  void WMDropFiles(const std::vector<std::string>& files);
  void WMDropFiles(const QStringList& files);
  void SpeedButton11Click();
  void setting_opClick();
  void User_opClick();
  void SpeedButton13Click();
  void Menu_verClick();
  void Menu_help1Click();
  void Menu_hpClick();

  // Reading files.
  double LoadTextFile(NcEditor* editor, const std::string& file, bool main, bool* accepted = nullptr);
  // A file's text for an editor (UTF-8, with the file's line ends) after its size check and its
  // questions; no text when it was declined or could not be read (size -1).
  struct EditorText {
    double size = -1;
    std::optional<std::string> text;
    bool lineByLine = false;  // read line by line after the format question
    LineEnd lineEnd = LineEnd::CrLf;   // the file's first line end
  };
  EditorText ReadEditorText(const std::string& file);
  std::string FormatDataSize(double size);

  // Editor behaviour and status display.
  void RichEdit1Change();
  void RichEdit1KeyDown(QKeyEvent* e, bool down);
  QChar RichEdit1KeyPress(QChar key);
  void RichEdit1MouseDown();
  void RichEdit1SelectionChange();
  bool RichEdit1MouseWheel(QWheelEvent* e);
  void EditWndProc(int scrollAction);
  void ShowCaretPos();
  void ScrollAndSelect(long position, long length);
  std::string MakeTitle(int mode, const std::string& file, const std::string& fileNameOnly) const;
  void SetEditStatus(int panel, const std::string& text);
  void EditMenuClick();
  void SelectProgramItem(int line);
  // The selection panel and the cut and copy commands follow the editor's selection, and the title
  // its modified flag (an undo back to the saved text), whatever changed them; not while a transfer
  // or a scan holds the controls.
  void RichEdit1SelectionFollows();
  void RichEdit1ModifiedFollows();

  // Jump-target search and the breakpoint gutter (RichEdit3: the editor's number and mark margins).
  void jumpClick();
  void jump_bpClick();
  void RichEdit3MouseDown(int line);   // 1-based editor line beside the click

  // Edit menu, find and replace.
  void EditUndoClick();
  void EditCutClick();
  void EditCopyClick();
  void EditPasteClick();
  void EditDeleteClick();
  void EditAllClick();
  void EditDateTimeClick();
  void EditDateClick();
  void FindMenuClick();
  void FindDoClick();
  void FindNextClick();
  void ReplaceClick();
  void FindDialog1Find();
  void ReplaceDialog1Find();
  void ReplaceDialog1Replace(bool all);
  void ReplaceDialog1Close();
  bool FindNextForReplace(long start);
  // Find, replace and the other edit commands stop acting while a transfer holds the window.
  void SetEditCommandsForTransfer(bool enable);
  FindDialog* FindDialog1 = nullptr;
  ReplaceDialog* ReplaceDialog1 = nullptr;

  // DNC send: the call stack, the target search and the send, and the DNC dialog's window side.
  void SendDnc();
  int FindDncTarget(int line, int mode);
  bool appendDncFile(const std::string& file);
  void connectDncForm();
  TDncState Dnc;
  std::unique_ptr<TDncTargetSearch> DncSearch;
  std::unique_ptr<TDncSend> DncSender;

  // Send and the end of every transfer.
  void SpeedButton10Click(int tag);
  void Timer1Timer();
  void Timer2Timer();
  void SpeedButton14Click();
  void send_stepClick();
  void finishReceive(bool split);
  void SpeedButton9Click();
  void startReceive(const std::string& chosen);
  void receiveFromCommandLine();
  void makeProgressBar();
  std::unique_ptr<WindowReceiveView> ReceiveViewAdapter;
  std::unique_ptr<TReceiveProcedure> Receiver;
  // The OSP folder browser; tests answer it here.
  std::function<std::optional<std::string>(const std::string& caption, const std::string& folder)> folderDialogHook;
  bool StepRequested = false;          // the operator asked for the next line of a step send
  bool ClosingAfterTransfer = false;   // the transfer itself closes the program
  bool TransferLocked = false;         // locked for a transfer, from the send or receive button to Timer1
  bool SelectionDialogOpen = false;    // the selection send's dialog is up and no send has started
  void selectionDialogClosed();
  // Puts another serial line under the transfers (tests use a fake); only while none runs.
  void useSerialLine(std::unique_ptr<SerialLine> line);
  std::unique_ptr<SerialLine> Line;
  std::unique_ptr<WindowTransferHost> Host;
  std::unique_ptr<TCommEngine> Engine;
  std::unique_ptr<TSendProcedure> Sender;

  // Transfer display, lock and log viewer.
  void SetTransferStatus(int panel, const std::string& text);
  void SetControlsForTransfer(bool enable);
  void Menu_sendClick(int tag);
  void returnFromLogView();
  QProgressBar* ProgressBar = nullptr;   // the running transfer's progress bar

  // Program-number index.
  void Timer4Timer();
  void BitBtn1Click();
  void ComboBox1Click();
  void ExtractProgramNumbers(int line, int column, bool automatic);
  int AbortExtraction(bool abort, int count);
  void SetControlsForExtraction(bool enable);
  void FileNukidasiClick();
  void ono_opClick();
  void clearIndexList();
  // Rescans what changed since the last scan, for a command that acts on the programs of the text.
  void updateIndexNow();
  // Scans the text from the first line changed since the last scan, also during a transfer and with
  // the automatic scan off, and shows the list.
  void rescanIndex();
  ProgramIndexCombo* IndexCombo = nullptr;

  // File commands and recent files.
  // False when the user left the question with Esc or its close, or asked to save and then cancelled
  // the save dialog or the text could not be written: the caller stops and keeps the document as it is.
  bool AskSaveChanges(const std::string& file, const std::string& title);
  void open1Click();
  void FileOpenClick();
  void FileSaveClick();
  void FileSaveAsClick();
  void FileSearchClick();
  // Opens a hit of the file search as the document; true when the search dialog is to close.
  bool openSearchHit(const std::string& path);

  // Printing.
  struct PrintChoice {
    bool selection = false;   // print the selection instead of the whole text
    QString printerName;      // exact name; empty: the default printer
    QString pdfFile;          // print into this PDF file instead
  };
  void PrintSettingClick();
  void FilePrintClick();
  // With 0 and 0 the rows per page of the printer; otherwise prints those pages of the print text.
  int PrintPages(QPrinter& printer, int fromPage, int toPage);
  // The print dialog; tests answer it here (nothing: cancelled).
  std::function<std::optional<PrintChoice>(int pages, bool selectionOffered)> printDialogHook;
  void UpdateRecentFileMenu();
  void AddRecentFile(const std::string& file);
  void MenuFile0Click(int tag);
  void FileExit1Click();
  void opSaveClick();
  void connectReadForm();

  // The program's command-line parameters (without the program's path), read by FormCreate.
  static std::vector<std::string> StartArguments;
  void runCommandLine();
  void openFromCommandLine(const std::string& file);

  // Main INI file and setting sets.
  void FormClose();
  void LoadCommSetting(int n);
  void Set1Click(int tag);
  void connectSetdataForm();
  // The editor's font for a stored font name and size.
  static QFont editorFont(const std::string& name, int pointSize);

  // The open and save dialogs; tests answer them through fileDialogHook.
  std::function<std::optional<FileChoice>(const FileDialogRequest&)> fileDialogHook;

  void setTitle(const std::string& title);

  // Window state that other parts and tests read.
  TDocumentState Document;
  TCompletionState Completion;
  TStartRequests Requests;
  // What the process returns when the window has closed.
  config::RunExitStatus ExitStatus;
  bool InsertMode = true;
  // The title and its mode before the first unsaved change, given back by an undo to the saved text.
  QString TitleBeforeChange;
  int TitleModeBeforeChange = 0;
  bool IdleDone = false;
  TTransferState Transfer;
  std::string SaveDialogFileName = "無題";
  std::string SaveDialogTitle = "データ保存";
  TProgramIndex ProgramIndex;
  ChangedLines IndexChanges;          // the first line edited since the last extraction
  std::uint64_t EditCount = 0;        // inserts and deletes made in the editor so far
  bool ScanAfterTransfer = false;     // a scan fell due while a transfer ran

  // Components, by their window names.
  QFrame* Panel1 = nullptr;
  QFrame* Panel2 = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QToolButton* BitBtn1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* LabeledEdit1 = nullptr;
  QLineEdit* LabeledEdit2 = nullptr;
  QLabel* LabeledEdit1Label = nullptr;
  QLabel* LabeledEdit2Label = nullptr;
  QStackedWidget* ClientArea = nullptr;
  QFrame* Panel3 = nullptr;
  NcEditor* RichEdit1 = nullptr;
  QPlainTextEdit* RichEdit2 = nullptr;
  StatusPanels* StatusBar1 = nullptr;
  StatusPanels* StatusBar2 = nullptr;
  std::array<QToolButton*, 16> SpeedButton{};   // index = the button's number
  QMenu* PopupMenu1 = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  QTimer* Timer4 = nullptr;

  // Menus and items.
  QMenu *FileNew = nullptr, *EditMenu = nullptr, *FindMenu = nullptr, *SetMenu = nullptr, *OpMenu = nullptr,
        *Menu_log = nullptr, *Menu_help = nullptr;
  QAction *open1 = nullptr, *FileOpen = nullptr, *FileSave = nullptr, *FileSaveAs = nullptr,
          *FileSearch = nullptr, *opSave = nullptr, *PrintSetting = nullptr, *FilePrint = nullptr,
          *DeskTop_set = nullptr, *SendTo_set = nullptr, *FileNone3 = nullptr, *FileExit1 = nullptr;
  std::array<QAction*, 5> MenuFile{};
  QAction *EditUndo = nullptr, *EditCut = nullptr, *EditCopy = nullptr, *EditPaste = nullptr,
          *EditDelete = nullptr, *EditAll = nullptr, *EditDateTime = nullptr, *EditDate = nullptr;
  QAction *FindDo = nullptr, *FindNext = nullptr, *Replace = nullptr, *FileSearch1 = nullptr;
  std::array<QAction*, 13> Set{};
  QAction *setting_op = nullptr, *User_op = nullptr, *icon_show = nullptr, *send_step = nullptr,
          *ono_op = nullptr;
  QAction *Menu_send = nullptr, *Menu_read = nullptr, *Menu_dnc = nullptr, *Menu_log_e = nullptr;
  QAction *Menu_help1 = nullptr, *Menu_hp = nullptr, *Menu_ver = nullptr;
  QAction *EditUndo_s = nullptr, *EditCut_s = nullptr, *EditCopy_s = nullptr, *EditPaste_s = nullptr,
          *EditDelete_s = nullptr, *EditAll_s = nullptr, *FileNukidasi = nullptr, *EditDateTime_s = nullptr,
          *EditDate_s = nullptr, *FindDo_s = nullptr, *jump = nullptr, *Replace_s = nullptr,
          *jump_bp = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;   // the application's message hook
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void buildLayout();
  void buildMenus();
  void buildPopupMenu();
  void connectHandlers();
  void caretRule();
  void dropUrls(const QList<QUrl>& urls);
  bool writeDocument(const std::string& file);
  bool loadAsDocument(const std::string& file);
  std::optional<FileChoice> runFileDialog(const FileDialogRequest& r);
  Prompt placedDialog(DialogType type, const std::string& text, PromptButtons buttons) const;
  TWindowBounds currentBounds() const;
  void applyBounds(const TWindowBounds& b);
  // The window's bounds where the current set, as loaded, keeps them ("Setting.ini" or [Main]);
  // a file that cannot be written is reported.
  void storeBoundsOfCurrentSet();
  // The load after the setting-set dialog has saved set n.
  void reloadSavedSet(int n);
  void applySetLook(const config::SetLook& look);
  void AppMessage(QObject* watched, QEvent* event);
  void completionKey();
  CompletionMark completionMark() const;
  std::string caretCharacterBytes() const;
  bool transferRunning() const { return Transfer.Active && !ClosingAfterTransfer; }
  // Dropped files would replace the document under a transfer or under the selection send's dialog.
  bool dropRefused() const { return transferRunning() || TransferLocked; }
  void connectTransfer();
  void makeSenders();
  void connectJump();
  void connectEditCommands();
  bool editCommandsLocked() const;
  void editorCommand(void (QsciScintilla::*command)());
  void insertDateComment(bool withTime);
  std::string selectedTextUtf8() const;
  void selectFound(long position, long length);
  void notFound(const char* caption);
};

extern TMainForm* MainForm;

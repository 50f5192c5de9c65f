// Reading NC files into an editor, and the file commands with the recent-file list.
#include <QApplication>
#include <QFileDialog>

#include <filesystem>

#include "app/main_form.h"
#include "app/forms.h"
#include "comm/qt/read_form.h"
#include "comm/split_selection.h"
#include "config/comm_setting.h"
#include "config/file_types.h"
#include "config/options.h"
#include "config/qt/file_dialog_filter.h"
#include "editor/nc_file.h"
#include "editor/qt/nc_editor.h"
#include "editor/text_lines.h"
#include "util/atomic_file.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/qt/dialog_paths.h"
#include "util/utility.h"
#include "util/window_bounds.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
bool isFile(const std::string& p) { return !p.empty() && std::filesystem::is_regular_file(p); }
bool isFolder(const std::string& p) { return !p.empty() && std::filesystem::is_directory(p); }
std::string unreadableText(const std::string& file) { return "ﾌｧｲﾙが読み込めません｡\n" + file; }
}  // namespace

std::string TMainForm::FormatDataSize(double size) {
  Document.DocSize = size;
  return formatDataSize(size, OptionValues.ShowMetres == "Y");
}

Prompt TMainForm::placedDialog(DialogType type, const std::string& text, PromptButtons buttons) const {
  return Prompt::dialog(type, text, buttons).at(x() + 50, y() + 50);
}

TMainForm::EditorText TMainForm::ReadEditorText(const std::string& file) {
  EditorText result;
  int64_t size = regularFileSize(file);
  std::string bytes;
  if (size > kEditorTextLimit) {
    prompts().show(placedDialog(DialogType::Error,
                                "ﾌｧｲﾙが大き過ぎます｡\n読み込めるのは150,000,000文字までです｡\n" + file,
                                PromptButtons::Ok));
    return result;
  }
  if (size < 0 || !readWholeFile(file, bytes, size)) {
    prompts().show(placedDialog(DialogType::Error, unreadableText(file), PromptButtons::Ok));
    return result;
  }
  result.size = static_cast<double>(size);

  auto ask = [&](const std::string& text, PromptButtons buttons) {
    LastAnswer = prompts().show(placedDialog(DialogType::Warning, text, buttons));
    return LastAnswer == IDYES;
  };

  std::optional<std::string>& text = result.text;
  bool& lineByLine = result.lineByLine;
  NcFileKind kind = detectFileKind(bytes);
  if (kind != NcFileKind::Plain) {
    if (ask(byteOrderQuestion(kind), PromptButtons::YesNo)) text = decodeMarkedText(kind, bytes);
    if (text) result.lineEnd = firstLineEnd(*text);
  } else if (std::string plain = decodePlainText(bytes); !plain.empty()) {
    text = std::move(plain);
    result.lineEnd = firstLineEnd(*text);
  } else {
    bool yes = Transfer.ReceivedPending
                   ? ask("受信されたデータ形式(コード)が違います。\n1.ｺｰﾄﾞ(ISO/EIA/ASCII/任意)を確認してください。\n"
                         "2.NC機の機器設定を確認してください。",
                         PromptButtons::Yes)
                   : ask("ﾌｧｲﾙ形式が違います｡又は読込可能データが有りません。\n"
                         "そのまま読み込みは可能ですが､ﾃﾞｰﾀの一部読み込めない可能性が有ります｡\n"
                         "「はい(Y)」で読み込みを開始します。",
                         PromptButtons::YesNo);
    if (yes) {
      result.lineEnd = firstLineEnd(bytes);
      const std::string_view lineEnd = lineEndText(result.lineEnd);
      std::string joined;
      for (const std::string& line : splitLinesForFallback(bytes)) {
        if (!joined.empty()) joined += lineEnd;
        joined += cp932::toUtf8(line);
      }
      text = std::move(joined);
      lineByLine = true;
    }
  }
  return result;
}

double TMainForm::LoadTextFile(NcEditor* editor, const std::string& file, bool main, bool* accepted) {
  if (accepted) *accepted = false;
  // Nothing in the editor or the document changes until the file's text is known and taken: a file
  // that is declined or cannot be read leaves the document as it was. A plain text that needs no
  // question is known by a first look through the file and then goes to the editor piece by piece;
  // every other file is read whole.
  const int64_t fileSize = regularFileSize(file);
  const FileSurvey survey =
      fileSize > 0 && fileSize <= kEditorTextLimit ? surveyFile(file) : FileSurvey{};
  // What belonged to the old text goes with it.
  auto oldTextGone = [&] {
    if (editor == RichEdit1) {
      RichEdit1SelectionFollows();
      // The text was set without change notices: a completion run must not go on in it.
      ++EditCount;
    }
    if (main) clearIndexList();
    Document.BreakpointLine = -1;
    RichEdit1->setBreakpointMark(-1);
    jump_bp->setEnabled(false);
  };
  double size = 0;
  bool lineByLine = false;
  bool empty = false;
  LineEnd lineEnd = survey.lineEnd;
  if (survey.plainText() && survey.bytes <= kEditorTextLimit) {
    size = static_cast<double>(survey.bytes);
    editor->blockSignals(true);   // no change notifications while the text is set
    const bool read = editor->loadPlainFile(file, survey);
    if (!read) editor->clearText();   // no text cut short stays in the editor
    editor->blockSignals(false);
    if (!read) {
      oldTextGone();
      prompts().show(placedDialog(DialogType::Error, unreadableText(file), PromptButtons::Ok));
      return -1;
    }
  } else {
    EditorText read = ReadEditorText(file);
    if (!read.text) return read.size;
    size = read.size;
    lineByLine = read.lineByLine;
    lineEnd = read.lineEnd;
    empty = read.text->empty();
    editor->blockSignals(true);
    editor->setTextUtf8(*read.text);
    editor->blockSignals(false);
  }
  oldTextGone();
  editor->setLineEnd(lineEnd);
  if (lineByLine) {
    // The line-by-line reading appends with notifications on, as an edit would.
    editor->setModified(!empty);
    editor->setCaretPos(0);
    editor->ensureCursorVisible();
  }
  if (main) Document.DataFolder = folderOf(file);
  if (size > 0) {
    Timer4->setInterval(1);
    Timer4->start();
  }
  if (accepted) *accepted = true;
  return size;
}

std::optional<FileChoice> TMainForm::runFileDialog(const FileDialogRequest& r) {
  if (fileDialogHook) return fileDialogHook(r);
  // The folder and the document are offered as their bytes: accepted unchanged, they stay those.
  PathFileDialog dialog(this, q(r.title), r.folder, r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile,
                        r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  config::applyFileFilter(dialog, FileFilter, r.filterIndex);
  if (r.save) {
    config::setDefaultExt(dialog, config::defaultExtAtStart(r.filterIndex, OptionValues));
    config::followTypeChange(dialog);
    if (!r.fileName.empty()) dialog.offerFile(r.fileName);
  }
  std::optional<std::string> path = dialog.run();
  if (!path) return std::nullopt;
  return FileChoice{*path, config::selectedFilterIndex(dialog)};
}

bool TMainForm::AskSaveChanges(const std::string& file, const std::string& title) {
  // No throws the edited text away: Esc or the box's close is no such answer and keeps it.
  LastAnswer = prompts().show(Prompt::box("編集", file + " への変更を保存しますか？", PromptButtons::YesNo,
                                          PromptIcon::Exclamation)
                                  .cancelOnEscape());
  if (LastAnswer == IDNO) return true;
  if (LastAnswer != IDYES) return false;
  SaveDialogTitle = title;
  auto choice = runFileDialog({true, SaveDialogTitle, Document.DataFolder, SaveDialogFileName,
                               OptionValues.FilterIndex});
  if (!choice) return false;   // no name given: the text is still to be kept
  // The user wants the text kept: when it could not be written, the command must not replace it.
  if (!writeDocument(choice->path)) return false;
  // The text now lives in that file: should the command's own load be declined, the document must
  // go on under the name that its title shows.
  Document.DocFileName = choice->path;
  Document.HasFile = true;
  SaveDialogFileName = choice->path;
  Document.TitleMode = 1;
  setTitle(MakeTitle(1, choice->path, OptionValues.TitleFileNameOnly));
  SetEditStatus(4, "");
  SetEditStatus(0, FormatDataSize(Utility.QueryFileSize(choice->path)));
  RichEdit1->setModified(false);
  if (choice->filterIndex > 0) OptionValues.FilterIndex = choice->filterIndex;
  return true;
}

void TMainForm::open1Click() {
  if (RichEdit1->isModified() && !AskSaveChanges(SaveDialogFileName, "ﾃﾞｰﾀ保存")) return;
  RichEdit1->clearText();
  Document.DocFileName = "無題";
  Document.HasFile = false;
  SaveDialogFileName = "無題";
  Document.TitleMode = 2;
  setTitle(MakeTitle(2, "無題", OptionValues.TitleFileNameOnly));
  SetEditStatus(4, "");
  Document.BreakpointLine = -1;
  jump_bp->setEnabled(false);
  ShowCaretPos();
  StatusBar1->setPanel(0, QString::fromUtf8("ｻｲｽﾞ"));
  RichEdit1->setModified(false);
  clearIndexList();
  ProgramIndex.Prefix.clear();
}

// Loads a file into the editor as the document: size panel, names, title mode 1, recent files, not
// modified. A file that was declined at a question or could not be read does not become the
// document (a later save would overwrite it with other text), and the document keeps its text,
// name, title and modified flag, so unsaved edits keep their save question; false then.
bool TMainForm::loadAsDocument(const std::string& file) {
  bool accepted = false;
  double size = LoadTextFile(RichEdit1, file, true, &accepted);
  if (!accepted) return false;
  // A receive or save that was killed leaves its temporary files in the folders the operator works in.
  removeStaleTempFilesBeside(file);
  SetEditStatus(0, FormatDataSize(size));
  SaveDialogFileName = file;
  Document.DocFileName = file;
  Document.HasFile = true;
  Document.TitleMode = 1;
  setTitle(MakeTitle(1, file, OptionValues.TitleFileNameOnly));
  SetEditStatus(4, "");
  AddRecentFile(file);
  RichEdit1->setModified(false);
  return true;
}

void TMainForm::FileOpenClick() {
  if (RichEdit1->isModified() && !AskSaveChanges(SaveDialogFileName, "ﾃﾞｰﾀ保存")) return;
  std::string folder = config::currentCommSetting().Folder;
  if (folder.empty()) {
    folder = Document.DataFolder;
  } else if (!isFolder(folder)) {
    prompts().show(placedDialog(DialogType::Error, "設定ﾌｫﾙﾀﾞ\n" + folder + "が見つかりません｡", PromptButtons::Yes));
    folder = Document.DataFolder;
  }
  auto choice = runFileDialog({false, "", folder, "", OptionValues.FilterIndex});
  if (!choice) return;
  if (!isFile(choice->path)) {
    prompts().show(placedDialog(DialogType::Error, "呼出ﾃﾞｰﾀ\n" + choice->path + "が見つかりません｡",
                                PromptButtons::Yes));
    return;
  }
  if (!loadAsDocument(choice->path)) return;
  Timer4->setInterval(100);
  ShowCaretPos();
  if (choice->filterIndex > 0) OptionValues.FilterIndex = choice->filterIndex;
}

bool TMainForm::writeDocument(const std::string& file) {
  bool lossless = true;
  std::string bytes = cp932::toCp932(RichEdit1->textView(), &lossless);
  if (!lossless) {
    int r = prompts().show(placedDialog(DialogType::Warning, kLosingCharactersQuestion, PromptButtons::YesNo));
    if (r != IDYES) return false;
  }
  std::string error;
  removeStaleTempFilesBeside(resolveWriteTarget(file));
  if (!writeFileAtomically(file, bytes, &error)) {
    prompts().show(placedDialog(DialogType::Error, "ﾌｧｲﾙに書き込めません｡\n" + file + "\n" + error, PromptButtons::Ok));
    return false;
  }
  return true;
}

void TMainForm::FileSaveClick() {
  if (!RichEdit1->isModified()) return;
  if (!Document.HasFile) {
    FileSaveAsClick();
    return;
  }
  if (!writeDocument(Document.DocFileName)) return;   // the editor stays modified
  Document.TitleMode = 1;
  setTitle(MakeTitle(1, Document.DocFileName, OptionValues.TitleFileNameOnly));
  SetEditStatus(4, "");
  RichEdit1->setModified(false);
  SetEditStatus(0, FormatDataSize(Utility.QueryFileSize(Document.DocFileName)));
  Timer4->setInterval(1000);
  Timer4->start();
}

void TMainForm::FileSaveAsClick() {
  auto choice = runFileDialog({true, SaveDialogTitle, Document.DataFolder, SaveDialogFileName,
                               OptionValues.FilterIndex});
  if (!choice) return;
  QApplication::processEvents();
  const std::string previous = Document.DocFileName;
  const bool hadFile = Document.HasFile;
  Document.DocFileName = choice->path;
  Document.HasFile = true;
  RichEdit1->setModified(true);
  FileSaveClick();
  if (RichEdit1->isModified()) {
    // Not written: the document keeps its old name.
    Document.DocFileName = previous;
    Document.HasFile = hadFile;
    return;
  }
  SaveDialogFileName = choice->path;
  if (choice->filterIndex > 0) OptionValues.FilterIndex = choice->filterIndex;
  AddRecentFile(choice->path);
}

void TMainForm::UpdateRecentFileMenu() {
  for (int i = 0; i < 5; ++i) {
    const std::string& f = Document.RecentFiles[i];
    QAction* item = MenuFile[i];
    if (!f.empty()) {
      item->setVisible(true);
      item->setEnabled(true);
      item->setText(QString("&%1 ").arg(i + 1) + q(f));
    } else if (i == 0) {
      item->setVisible(true);
      item->setEnabled(false);
      item->setText(QString::fromUtf8("最近使ったﾌｧｲﾙ"));
    } else {
      item->setVisible(false);
    }
  }
}

void TMainForm::AddRecentFile(const std::string& file) {
  auto& r = Document.RecentFiles;
  // Paths differ by letter case here, so the same file is the same text.
  auto it = std::find(r.begin(), r.end(), file);
  if (it == r.end()) it = r.end() - 1;
  std::rotate(r.begin(), it, it + 1);
  r[0] = file;
  UpdateRecentFileMenu();
}

void TMainForm::MenuFile0Click(int tag) {
  if (tag < 1 || tag > 5) return;
  std::string file = Document.RecentFiles[tag - 1];
  if (RichEdit1->isModified() && !AskSaveChanges(SaveDialogFileName, "ﾃﾞｰﾀ保存")) return;
  if (!isFile(file) || !loadAsDocument(file)) return;
  Timer4->setInterval(100);
  ShowCaretPos();
}

void TMainForm::FileExit1Click() {
  if (RichEdit1->isModified()) {
    int r = prompts().show(Prompt::box("編集", SaveDialogFileName + " への変更を保存しますか？",
                                       PromptButtons::YesNoCancel, PromptIcon::Exclamation));
    if (r == IDCANCEL) return;
    if (r == IDYES) {
      FileSaveAsClick();
      if (RichEdit1->isModified()) {
        close();
        return;
      }
    }
  }
  RichEdit1->clearText();
  RichEdit1->setModified(false);
  Document.TitleMode = 3;
  setTitle(MakeTitle(3, "", "N"));
  close();
}

void TMainForm::opSaveClick() {
  if (RichEdit1->length() == 0) return;
  if (!ReadForm) createForms(this);
  updateIndexNow();
  BufferLines lines(RichEdit1->textView(), RichEdit1->lineCountAll(),
                    [this](int i) { return static_cast<std::size_t>(RichEdit1->lineStartPos(i)); });
  ReadForm->SetUpSplitSave(splitSaveEntries(ProgramIndex.items(), lines));
  SavedMainBounds = currentBounds();
  ReadForm->show();
}

void TMainForm::connectReadForm() {
  TReadForm::Host& h = ReadForm->host;
  h.text = [this] { return RichEdit1->textUtf8(); };
  h.documentFileName = [this] { return SaveDialogFileName; };
  h.isModified = [this] { return RichEdit1->isModified(); };
  h.setModified = [this](bool m) { RichEdit1->setModified(m); };
  h.removeLeadingBlanks = [this](const std::vector<LineTrim>& trims) {
    // From the last line up, so earlier positions stay valid.
    for (auto it = trims.rbegin(); it != trims.rend(); ++it) {
      long start = RichEdit1->lineStartPos(it->line);
      RichEdit1->SendScintilla(QsciScintilla::SCI_DELETERANGE, static_cast<unsigned long>(start),
                               static_cast<long>(it->length));
    }
  };
  h.setTitle = [this](const std::string& t) { setTitle(t); };
  h.setEditStatus = [this](int panel, const std::string& t) { SetEditStatus(panel, t); };
  h.enableMainWindow = [this](bool on) { setEnabled(on); };
  h.focusEditor = [this] { RichEdit1->setFocus(); };
  h.stopIndexTimer = [this] { Timer4->stop(); };
  h.startFinishingTimer = [this] { Timer1->start(); };
  h.restoreScreenSaver = [this] { Host->restoreScreenSaver(); };
  h.sendData = [this] { Sender->SendData(&ExcludedPrograms); };
}

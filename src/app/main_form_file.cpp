// Reading NC files into an editor, and the file commands the window needs for it.
#include <QFileDialog>

#include <filesystem>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/nc_file.h"
#include "editor/qt/nc_editor.h"
#include "util/atomic_file.h"
#include "util/cp932.h"
#include "util/prompts.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

std::string TMainForm::FormatDataSize(double size) {
  Document.DocSize = size;
  return formatDataSize(size, OptionValues.ShowMetres == "Y");
}

double TMainForm::LoadTextFile(NcEditor* editor, const std::string& file, bool main, bool* accepted) {
  if (accepted) *accepted = false;
  editor->clearText();
  std::string bytes;
  int64_t size = 0;
  if (!readWholeFile(file, bytes, size)) {
    prompts().show(Prompt::dialog(DialogType::Error, "ﾌｧｲﾙが読み込めません｡\n" + file, PromptButtons::Ok)
                       .at(x() + 50, y() + 50));
    return -1;
  }
  if (size > kEditorTextLimit) {
    prompts().show(Prompt::dialog(DialogType::Error,
                                  "ﾌｧｲﾙが大き過ぎます｡\n読み込めるのは150,000,000文字までです｡\n" + file,
                                  PromptButtons::Ok)
                       .at(x() + 50, y() + 50));
    return -1;
  }

  auto ask = [&](const std::string& text, PromptButtons buttons) {
    LastAnswer = prompts().show(Prompt::dialog(DialogType::Warning, text, buttons).at(x() + 50, y() + 50));
    return LastAnswer == IDYES;
  };

  bool agreed = true;
  editor->blockSignals(true);   // no change notifications while the text is set
  NcFileKind kind = detectFileKind(bytes);
  if (kind != NcFileKind::Plain) {
    agreed = ask(byteOrderQuestion(kind), PromptButtons::YesNo);
    if (agreed) editor->setTextUtf8(decodeMarkedText(kind, bytes));
  } else {
    editor->setTextUtf8(decodePlainText(bytes));
  }
  editor->blockSignals(false);

  if (kind == NcFileKind::Plain && editor->length() == 0) {
    if (Transfer.ReceivedPending) {
      agreed = ask("受信されたデータ形式(コード)が違います。\n1.ｺｰﾄﾞ(ISO/EIA/ASCII/任意)を確認してください。\n"
                   "2.NC機の機器設定を確認してください。",
                   PromptButtons::Yes);
    } else {
      agreed = ask("ﾌｧｲﾙ形式が違います｡又は読込可能データが有りません。\n"
                   "そのまま読み込みは可能ですが､ﾃﾞｰﾀの一部読み込めない可能性が有ります｡\n"
                   "「はい(Y)」で読み込みを開始します。",
                   PromptButtons::YesNo);
    }
    if (agreed) {
      std::string text;
      for (const std::string& line : splitLinesForFallback(bytes)) {
        if (!text.empty()) text += "\r\n";
        text += cp932::toUtf8(line);
      }
      if (!text.empty()) {
        editor->setTextUtf8(text);
        editor->setModified(true);
      }
    }
    editor->setCaretPos(0);
    editor->ensureCursorVisible();
  }

  if (main) {
    if (agreed) Document.DataFolder = folderOf(file);
    ComboBox1->clear();
  }
  if (size == 0) {
    editor->clearText();
  } else {
    Timer4->setInterval(1);
    Timer4->start();
  }
  Document.BreakpointLine = -1;
  jump_bp->setEnabled(false);
  if (accepted) *accepted = agreed;
  return static_cast<double>(size);
}

bool TMainForm::AskSaveChanges(const std::string& file, const std::string& title) {
  int r = prompts().show(Prompt::dialog(DialogType::Confirmation, file + " への変更を保存しますか？",
                                        PromptButtons::YesNo)
                             .at(x() + 50, y() + 50));
  LastAnswer = r;
  if (r == IDYES) {
    SaveDialogTitle = title;
    FileSaveAsClick();
  }
  return true;
}

void TMainForm::FileSaveAsClick() {
  QString name = QFileDialog::getSaveFileName(this, q(SaveDialogTitle), q(SaveDialogFileName));
  if (name.isEmpty()) return;
  saveDocumentAs(name.toStdString());
}

bool TMainForm::saveDocumentAs(const std::string& file) {
  bool lossless = true;
  std::string bytes = cp932::toCp932(RichEdit1->textView(), &lossless);
  if (!lossless) {
    int r = prompts().show(Prompt::dialog(DialogType::Warning,
                                          "Shift-JISで表せない文字が有ります｡\n「?」に置き換えて保存しますか？",
                                          PromptButtons::YesNo)
                               .at(x() + 50, y() + 50));
    if (r != IDYES) return false;
  }
  std::string error;
  if (!writeFileAtomically(file, bytes, &error)) {
    prompts().show(Prompt::dialog(DialogType::Error, "保存できませんでした｡\n" + file + "\n" + error,
                                  PromptButtons::Ok)
                       .at(x() + 50, y() + 50));
    return false;
  }
  SaveDialogFileName = file;
  Document.DocFileName = file;
  RichEdit1->setModified(false);
  Document.TitleMode = 1;
  setTitle(MakeTitle(1, file, OptionValues.TitleFileNameOnly));
  SetEditStatus(4, "");
  AddRecentFile(file);
  return true;
}

void TMainForm::AddRecentFile(const std::string& file) {
  auto& r = Document.RecentFiles;
  auto it = std::find(r.begin(), r.end(), file);
  if (it == r.end()) it = r.end() - 1;
  std::rotate(r.begin(), it, it + 1);
  r[0] = file;
}

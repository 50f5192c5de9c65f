// The file search: showing its dialog and opening one of its hits as the document.
#include <filesystem>

#include "app/forms.h"
#include "app/main_form.h"
#include "editor/qt/nc_editor.h"
#include "editor/qt/search_files_dialog.h"
#include "util/window_bounds.h"

void TMainForm::FileSearchClick() {
  if (dropRefused()) return;
  SavedMainBounds = currentBounds();
  if (!SearchFiles) createForms(this);
  SearchFiles->exec();
}

bool TMainForm::openSearchHit(const std::string& path) {
  if (dropRefused()) return false;
  if (RichEdit1->isModified() && !AskSaveChanges(SaveDialogFileName, "ﾃﾞｰﾀ保存")) return false;
  if (path.empty() || !std::filesystem::is_regular_file(path)) return false;
  if (loadAsDocument(path)) Timer4->setInterval(100);
  ShowCaretPos();
  return true;
}

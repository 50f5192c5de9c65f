#pragma once
// The program's file-dialog filter text on Qt's file dialogs: the seven entries with their names and
// patterns, the entry for files without an extension, the selected entry as the 1-based filter
// index, and the save dialog's default extension that follows it.
#include <QFileDialog>
#include <QStringList>
#include <optional>
#include <string>

namespace config {

// One Qt name filter per entry, "display (pattern pattern)"; the entry without a mask gets "(*)"
// and is narrowed to files without an extension by applyFileFilter.
QStringList qtNameFilters(const std::string& fileFilter);

// Sets the dialog's entries from the filter text and selects filterIndex (1-based; an index outside
// the entries selects the first). The dialog becomes Qt's own widget dialog with the patterns hidden
// from the entry names, so that the entry without an extension can hide every file that has one.
void applyFileFilter(QFileDialog& dialog, const std::string& fileFilter, int filterIndex);

// The 1-based index of the entry selected in the dialog (0 when none).
int selectedFilterIndex(const QFileDialog& dialog);

// Gives the dialog a default suffix from a default extension ("*.nc2" gives "nc2", "" none);
// nullopt leaves it as it is.
void setDefaultExt(QFileDialog& dialog, const std::optional<std::string>& defaultExt);

// The save dialog's default extension follows the entry the user chooses (with the current
// OptionValues' user masks).
void followTypeChange(QFileDialog& saveDialog);

}  // namespace config

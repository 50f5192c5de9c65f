#pragma once
// The edited document's state and the window title built from it.
#include <array>
#include <string>

struct TDocumentState {
  std::string DocFileName = "無題";     // full name; "無題" for a new document
  // The document was loaded from or saved to DocFileName. A new document is only named "無題": a
  // plain save of it must ask for a name, or it would write (and later overwrite) "./無題".
  bool HasFile = false;
  std::string DataFolder;               // folder of the last file loaded or received
  std::string VersionText;              // " Ver" + the program's file version
  int CaretColumn = 1;
  int CaretLine = 1;
  double DocSize = 0;
  std::array<std::string, 5> RecentFiles;
  int TitleMode = 5;
  int BreakpointLine = -1;
};

// The window title of a mode (1 to 6; any other mode gives ""). With the option "Y" a file name other
// than "" and "無題" is shown without its folder.
std::string makeTitle(int mode, const std::string& file, const std::string& fileNameOnly,
                      const std::string& versionText);

/*
 * Builds the window title from a title mode, the file name, the name-only option and the version
 * text.
 */
#include "editor/document.h"

std::string makeTitle(int mode, const std::string& file, const std::string& fileNameOnly,
                      const std::string& v) {
  std::string f = file;
  // The folder is stripped only when the option is exactly "Y"; both "/" and "\" count as
  // separators, so "C:\data\a.nc" becomes "a.nc".
  if (fileNameOnly == "Y" && !f.empty() && f != "無題") {
    size_t sep = f.find_last_of("/\\");
    if (sep != std::string::npos) f = f.substr(sep + 1);
  }
  switch (mode) {
    case 1: return "<編集>" + f + " - TesvoV3" + v;
    case 2: return "<新規作成>" + f + " - TesvoV3" + v;
    // Modes 3 and 5 show no file name.
    case 3: return "<編集> - TesvoV3" + v;
    case 4: return "<編集><変更>" + f + " - TesvoV3" + v;
    case 5: return "TesvoV3" + v + " (Win2000/XP/Vista)";
    case 6: return "<受信>" + f + " - TesvoV3" + v;
    default: return {};
  }
}

/*
 * Checks that `makeTitle` builds the window title from a mode number, a file path, a "Y"/"N"
 * option and a version suffix.
 */
#include "editor/document.h"

#include <gtest/gtest.h>

TEST(Title, Modes) {
  // The suffix begins with a blank because it is placed directly after the product name.
  const std::string v = " Ver1.27.0.0";
  struct Case { int mode; const char* file; const char* option; const char* title; };
  const Case cases[] = {
      {1, "/data/O1000.nc", "N", "<編集>/data/O1000.nc - TesvoV3 Ver1.27.0.0"},
      {1, "/data/O1000.nc", "Y", "<編集>O1000.nc - TesvoV3 Ver1.27.0.0"},
      {2, "無題", "Y", "<新規作成>無題 - TesvoV3 Ver1.27.0.0"},
      {3, "/x.nc", "N", "<編集> - TesvoV3 Ver1.27.0.0"},
      {4, "/d/x.nc", "Y", "<編集><変更>x.nc - TesvoV3 Ver1.27.0.0"},
      {5, "", "N", "TesvoV3 Ver1.27.0.0 (Win2000/XP/Vista)"},
      {6, "osp_data.tmp", "N", "<受信>osp_data.tmp - TesvoV3 Ver1.27.0.0"},
      {7, "/x.nc", "N", ""},
      {0, "/x.nc", "N", ""},
  };
  // By the table, "Y" cuts the path down to its file name, mode 3 leaves the name out, mode 5
  // ignores the file, and modes 0 and 7 give an empty title.
  for (const Case& c : cases) EXPECT_EQ(makeTitle(c.mode, c.file, c.option, v), c.title) << c.mode;
}

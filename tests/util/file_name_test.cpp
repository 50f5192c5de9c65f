/*
 * Tests how file names are shortened to a byte limit: cutFileName never ends inside a well-formed
 * UTF-8 character, and pathWithSuffix shortens only the name part so that the name plus its suffix
 * fits the folder's limit.
 */
#include "util/file_name.h"

#include <gtest/gtest.h>

#include "../support/temp_folder.h"

namespace {
const std::string kA = "\xE3\x81\x82";           // あ, three bytes
const std::string kFace = "\xF0\x9F\x98\x80";    // four bytes
}  // namespace

TEST(FileName, ACutNeverEndsInsideACharacter) {
  struct Case {
    const char* what;
    std::string name;
    size_t maxBytes;
    std::string cut;
  };
  const Case cases[] = {
      {"short enough", "ab" + kA, 5, "ab" + kA},
      {"ASCII", "abcdef", 4, "abcd"},
      {"inside a 3-byte character", "ab" + kA + kA, 7, "ab" + kA},
      {"inside a 4-byte character", "a" + kFace + "b", 4, "a"},
      {"inside a 2-byte character", "a\xC3\xA9z", 2, "a"},
      // No character: cut at any byte.
      {"a lead byte without its continuation", "a\xE3\x81z", 2, "a\xE3"},
      {"a stray continuation byte", "\x81\x81\x81", 2, "\x81\x81"},
      {"an overlong form", "a\xC0\x80", 2, "a\xC0"},
      {"a surrogate", "\xED\xA0\x80\xED", 2, "\xED\xA0"},
      {"Shift-JIS bytes", "\x83\x65\x83\x58", 3, "\x83\x65\x83"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(cutFileName(c.name, c.maxBytes)), c.cut) << c.what;
}

TEST(FileName, ASuffixCutsANameThatWouldNotFit) {
  TempFolder dir;
  const size_t limit = fileNameLimit(dir.path());
  EXPECT_GE(limit, 14u);
  EXPECT_EQ(pathWithSuffix(dir.file("a.nc"), ".incomplete"), dir.file("a.nc.incomplete"));
  EXPECT_EQ(pathWithSuffix("a.nc", ".x"), "a.nc.x");
  std::string name;
  while (name.size() + kA.size() <= limit) name += kA;
  const size_t room = limit - std::string(".incomplete").size();
  const std::string kept = pathWithSuffix(dir.file(name), ".incomplete");
  // Worked example: with a 255-byte limit, room is 244, and 244 - 244 % 3 = 243 keeps 81 whole
  // characters before the suffix.
  EXPECT_EQ(kept, dir.file(name.substr(0, room - room % 3) + ".incomplete"));
  // The file is written so the test shows the shortened path is one the file system accepts.
  writeBytes(kept, "O1\r\n");
  EXPECT_TRUE(fileExists(kept));
}

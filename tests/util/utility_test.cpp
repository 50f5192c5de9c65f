#include "util/utility.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "util/file_version_marker.h"
#include "support/temp_folder.h"
#include "util/program_folder.h"

namespace fs = std::filesystem;

namespace {


// The marker's key, taken from the marker itself, so this test program holds no second copy of it.
std::string versionKey() {
  // Drops the marker's first character and keeps everything up to and including the first '=';
  // without an '=', npos + 1 wraps to 0 and the key comes out empty.
  std::string m(fileVersionMarker() + 1);
  return m.substr(0, m.find('=') + 1);
}

// One table row: a byte count and the exact text expected for it.
struct SizeCase {
  std::int64_t size;
  const char* text;
};

class FormatByteSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FormatByteSizeTest, GivesTheText) {
  EXPECT_EQ(Utility.FormatByteSize(GetParam().size), GetParam().text) << GetParam().size;
}

// Binary units; the boundary rows of the table sit on multiples of these.
constexpr std::int64_t KiB = 1024, MiB = KiB * KiB, GiB = MiB * KiB, TiB = GiB * KiB;

// A value stays in a unit up to 1024 of it: 1024 is still shown in bytes, MiB - 1 rounds to
// "1024.000KB" (1023.999 to six digits), and only MiB + 1 moves on to MB. From 2048 TiB the unit
// shows as "?". For example 1536 / 1024 = 1.5 gives "1.500KB".
INSTANTIATE_TEST_SUITE_P(
    Table, FormatByteSizeTest,
    ::testing::Values(SizeCase{0, "0ﾊﾞｲﾄ"}, SizeCase{512, "512ﾊﾞｲﾄ"}, SizeCase{1024, "1024ﾊﾞｲﾄ"},
                      SizeCase{-5, "-5ﾊﾞｲﾄ"}, SizeCase{1025, "1.001KB"}, SizeCase{1536, "1.500KB"},
                      // 1.0625: a tie is rounded away from zero.
                      SizeCase{1088, "1.063KB"},
                      // Four integer digits leave two decimals of the six significant digits.
                      SizeCase{1024001, "1000.000KB"}, SizeCase{1024128, "1000.130KB"},
                      SizeCase{MiB - 1, "1024.000KB"}, SizeCase{MiB, "1024.000KB"},
                      SizeCase{MiB + 1, "1.000MB"}, SizeCase{3 * GiB / 2, "1.500GB"},
                      SizeCase{TiB, "1024.000GB"}, SizeCase{TiB + 1, "1.000TB"},
                      SizeCase{1024 * TiB, "1024.000TB"}, SizeCase{2048 * TiB, "2.000?"},
                      SizeCase{INT64_MAX, "8.000?"}));

// The code is four hex digits in parentheses, and single bytes are padded with zeros, so "A" gives
// "(0041)". A lone lead byte at the end falls back to the character before it: "A\x82" gives
// "(0041)".
TEST(FormatCharCode, GivesTheCodeOfTheLastCompleteCharacter) {
  const struct {
    const char* bytes;
    const char* code;
  } cases[] = {
      {"", ""},
      {"A", "(0041)"},
      {"\xB1", "(00B1)"},          // half-width katakana is a single byte
      {"\x82\xA0", "(82A0)"},
      {"\x82", ""},                // a lead byte alone adds nothing
      {"\x81\x5B", "(815B)"},
      {"\x81\x81", "(8181)"},      // the byte after a lead byte is its trail, whatever its range
      {"A\x82", "(0041)"},
      {"\x82\xA0" "A", "(0041)"},
      {"\x7F", "(007F)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utility.FormatCharCode(c.bytes), c.code) << c.bytes;
}

// The scan resumes behind each replacement, so "AAA" with "AA" gives "BA", and with an empty from
// the text comes back unchanged.
TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescan) {
  const struct {
    const char *text, *from, *to, *result;
  } cases[] = {
      {"AAA", "AA", "B", "BA"},
      {"abc", "B", "x", "abc"},            // case-sensitive
      {"abc", "", "x", "abc"},             // empty from
      {"ab", "a", "aa", "aab"},            // a replacement is not searched again
      {"aXbXc", "X", "YY", "aYYbYYc"},
      {"O1234O1234", "O1234", "", ""},
      {"", "a", "b", ""},
      // 0x83 0x41 is one character whose trail byte is "A": never the start of a match.
      {"\x83\x41", "A", "x", "\x83\x41"},
      {"A\x83\x41" "A", "A", "x", "x\x83\x41x"},
      {"\x82\xA0\x82\xA0", "\xA0\x82", "x", "\x82\xA0\x82\xA0"},
      {"\x82\xA0\x82\xA0", "\x82\xA0", "x", "xx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Utility.ReplaceAll(c.text, c.from, c.to), c.result) << c.text << " / " << c.from;
}

// Built with an explicit length of 5 so the NULs are part of the text; the expected value fails if
// ReplaceAll stops or drops bytes at a NUL.
TEST(ReplaceAll, KeepsNulBytes) {
  std::string text("a\0b\0a", 5);
  EXPECT_EQ(Utility.ReplaceAll(text, "a", "c"), std::string("c\0b\0c", 5));
}

// An empty set holds nothing, and '\0' is not found in "abc", so the end of the set string is not
// a member. Bytes above 0x7F compare as plain bytes.
TEST(CharSets, EmptySetAndByteComparison) {
  EXPECT_FALSE(Utility.IsCharIn('a', ""));
  EXPECT_TRUE(Utility.IsCharNotIn('a', ""));
  EXPECT_TRUE(Utility.IsCharIn('7', "0123456789"));
  EXPECT_FALSE(Utility.IsCharIn('a', "ABC"));
  EXPECT_TRUE(Utility.IsCharNotIn('a', "ABC"));
  EXPECT_TRUE(Utility.IsCharIn('|', "/,;*?<>|"));
  EXPECT_TRUE(Utility.IsCharIn('\xB1', "\xB1"));
  EXPECT_FALSE(Utility.IsCharIn('\0', "abc"));
}

// Failures give -1, both for a missing file and for a directory; an empty file gives 0, which
// stays distinct from failure.
TEST(QueryFileSize, SizesAndFailures) {
  TempFolder dir;
  writeBytes(dir.file("a.nc"), std::string(1234, 'x'));
  writeBytes(dir.file("empty.nc"), "");
  EXPECT_EQ(Utility.QueryFileSize(dir.file("a.nc")), 1234);
  EXPECT_EQ(Utility.QueryFileSize(dir.file("empty.nc")), 0);
  EXPECT_EQ(Utility.QueryFileSize(dir.file("missing.nc")), -1);
  EXPECT_EQ(Utility.QueryFileSize(dir.path()), -1);
}

TEST(QueryFileSize, KeepsSizesBeyond32Bits) {
  TempFolder dir;
  std::string path = dir.file("big.nc");
  // ftruncate extends the new file to 5 GiB + 3 without writing data; that size needs more than 32
  // bits, and the result is compared as a double.
  int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const off_t size = 5 * GiB + 3;  // sparse: takes no room
  bool sized = ftruncate(fd, size) == 0;
  close(fd);
  // A file system that refuses the size skips the test rather than failing it.
  if (!sized) GTEST_SKIP() << "the temp file system cannot hold a 5 GiB sparse file";
  EXPECT_EQ(Utility.QueryFileSize(path), static_cast<double>(size));
}

TEST(QueryFileSize, UnreadableFileIsAFailure) {
  // chmod 0 below removes every permission; root ignores permissions, so the test is skipped for
  // uid 0.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFolder dir;
  writeBytes(dir.file("locked.nc"), "abc");
  chmod(dir.file("locked.nc").c_str(), 0);
  EXPECT_EQ(Utility.QueryFileSize(dir.file("locked.nc")), -1);
}

TEST(GetFileVersion, ReadsTheMarkerOfThisProgram) {
  EXPECT_EQ(Utility.GetFileVersion(executablePath()), "1.27.0.0");
}

// Every file without a usable marker gives "": no key, a key whose value never ends in a NUL, an
// empty file, a missing path and a directory.
TEST(GetFileVersion, FilesWithoutAUsableMarker) {
  TempFolder dir;
  std::string key = versionKey();
  writeBytes(dir.file("none.bin"), std::string("abc\0def", 7));
  writeBytes(dir.file("unterminated.bin"), std::string("\0", 1) + key + "2.0");
  writeBytes(dir.file("empty.bin"), "");
  EXPECT_EQ(Utility.GetFileVersion(dir.file("none.bin")), "");
  EXPECT_EQ(Utility.GetFileVersion(dir.file("unterminated.bin")), "");
  EXPECT_EQ(Utility.GetFileVersion(dir.file("empty.bin")), "");
  EXPECT_EQ(Utility.GetFileVersion(dir.file("missing.bin")), "");
  EXPECT_EQ(Utility.GetFileVersion(dir.path()), "");
}

TEST(GetFileVersion, SkipsAnEmptyMarkerForALaterOne) {
  TempFolder dir;
  std::string key = versionKey();
  std::string bytes = std::string("xx\0", 3) + key + std::string("\0", 1) + "yy" + key +
                      std::string("2.5.1.0\0zz", 10);
  writeBytes(dir.file("two.bin"), bytes);
  EXPECT_EQ(Utility.GetFileVersion(dir.file("two.bin")), "2.5.1.0");
}

TEST(GetOsVersion, NamesThisSystem) {
  // Saved because GetOsVersion sets OsName: here it returns 40 and leaves "OS=", a name and a
  // trailing space, more than 4 characters in all.
  std::string saved = OsName;
  EXPECT_EQ(Utility.GetOsVersion(), 40);
  EXPECT_EQ(OsName.rfind("OS=", 0), 0u);
  EXPECT_GT(OsName.size(), 4u);
  EXPECT_EQ(OsName.back(), ' ');
  OsName = saved;
}

// PRETTY_NAME wins over NAME when both are present, and NAME is used on its own otherwise. Single
// or double quotes are removed and \" inside becomes a quote; text without a name line gives "".
TEST(GetOsVersion, ReadsTheNameFromOsRelease) {
  EXPECT_EQ(osNameFromRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(osNameFromRelease("NAME=Fedora\nID=fedora\n"), "Fedora");
  EXPECT_EQ(osNameFromRelease("PRETTY_NAME='Arch Linux'\n"), "Arch Linux");
  EXPECT_EQ(osNameFromRelease("PRETTY_NAME=\"A \\\"quoted\\\" name\"\n"), "A \"quoted\" name");
  EXPECT_EQ(osNameFromRelease("# comment\nID=x\n"), "");
  EXPECT_EQ(osNameFromRelease(""), "");
}

// Every code other than 40 is refused, including 0 and -1; OsCode is put back afterwards.
TEST(EnableShutdownPrivilege, OnlyForCode40) {
  int saved = OsCode;
  for (int code : {-1, 32, 95, 98, 0}) {
    OsCode = code;
    EXPECT_FALSE(Utility.EnableShutdownPrivilege()) << code;
  }
  OsCode = 40;
  EXPECT_TRUE(Utility.EnableShutdownPrivilege());
  OsCode = saved;
}

// A fresh TUtility has no providers: the work area is all zero and PowerOff returns false. Once
// providers are set, each call reaches them, and the switch sees false, then true, in call order.
TEST(SystemStandIns, EmptyUntilInstalledThenFromTheProviders) {
  TUtility u;
  WorkArea none = u.GetWorkArea();
  EXPECT_EQ(none.Left, 0);
  EXPECT_EQ(none.Top, 0);
  EXPECT_EQ(none.Right, 0);
  EXPECT_EQ(none.Bottom, 0);
  EXPECT_FALSE(u.PowerOff());
  u.ScreenSaverActive(false);  // nothing to switch: no effect, no failure

  std::vector<bool> switched;
  u.SetWorkAreaProvider([] { return WorkArea{10, 20, 1930, 1060}; });
  u.SetScreenSaverSwitch([&](bool active) { switched.push_back(active); });
  u.SetPowerOffHandler([] { return true; });
  WorkArea w = u.GetWorkArea();
  EXPECT_EQ(w.Left, 10);
  EXPECT_EQ(w.Top, 20);
  EXPECT_EQ(w.Right, 1930);
  EXPECT_EQ(w.Bottom, 1060);
  u.ScreenSaverActive(false);
  u.ScreenSaverActive(true);
  EXPECT_EQ(switched, (std::vector<bool>{false, true}));
  EXPECT_TRUE(u.PowerOff());
}

}  // namespace

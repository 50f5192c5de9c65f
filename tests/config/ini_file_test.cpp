/*
 * Tests config::IniFile, which reads and writes INI files whose names match regardless of case and
 * surrounding blanks. Reads come from the file as loaded. Writes are held as pending until
 * flush(), and reads see them at once. flush() rereads the file as it is at that moment, changes
 * or adds only the lines it must, and keeps the file's encoding, line ends, mode and symlink. Text
 * is UTF-8 in the API and CP932 on disk; a value CP932 cannot hold is stored as a U+FEFF mark
 * followed by its UTF-8. The tests also cover a strict integer parser and several writers sharing
 * one file.
 */
#include "config/ini_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "util/cp932.h"

using config::IniFile;

namespace {

// Each test gets a fresh temporary folder and a path for test.ini inside it.
// ReadingNeverCreatesTheFile shows that no file exists at that path until a write is flushed.
class IniFileTest : public ::testing::Test {
 protected:
  TempFolder dir;
  // Members initialise in declaration order, so dir is built before path calls dir.file();
  // swapping the two declarations would use dir before its construction.
  std::string path = dir.file("test.ini");
};

// A file's text as another editor saves it: CP932, or with a UTF-8 or UTF-16 mark.
std::string encodeAs(config::IniDocument::Encoding e, const std::string& utf8) {
  using E = config::IniDocument::Encoding;
  switch (e) {
    case E::Cp932: return cp932::toCp932(utf8);
    case E::Utf8Mark: return "\xEF\xBB\xBF" + utf8;
    // The flag selects big-endian order: false pairs with the FF FE little-endian mark, true with
    // FE FF.
    case E::Utf16LeMark: return "\xFF\xFE" + cp932::utf8ToUtf16(utf8, false);
    case E::Utf16BeMark: return "\xFE\xFF" + cp932::utf8ToUtf16(utf8, true);
  }
  // Reached only by a value outside the four enumerators.
  return {};
}

// Names compare without regard to case and with blanks trimmed on both sides of both texts: "Top
// =11" is found by " Top", and "[ Recent File List ]" by "recent file list".
TEST_F(IniFileTest, NamesMatchWithoutRegardToCaseOrSurroundingBlanks) {
  writeBytes(path,
             "[Main]\r\n"
             "Top =11\r\n"
             "  LEFT=12\r\n"
             "[ Recent File List ]\r\n"
             "file1=a.nc\r\n");
  IniFile ini(path);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Main", "Top", "11"},           {"main", "TOP", "11"},  {" Main ", " Top", "11"},
      {"Main", "Left", "12"},          {"MAIN", "left ", "12"}, {"Recent File List", "File1", "a.nc"},
      {"recent file list", "FILE1", "a.nc"},
  };
  // The streamed section and key name the failing case, since every case shares one assertion.
  for (const Case& c : cases)
    EXPECT_EQ(ini.readString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
}

// Only a line with '=' is a key. A present key with an empty or blank value gives "", not the
// default, and " a b " is trimmed to "a b" while its inner blank is kept.
TEST_F(IniFileTest, MissingKeyGivesDefaultAndEmptyValueGivesEmptyText) {
  writeBytes(path, "[S]\nEmpty=\nBlank=   \nText= a b \n;Commented=1\nNoEquals\n");
  IniFile ini(path);
  EXPECT_EQ(ini.readString("S", "Missing", "def"), "def");
  EXPECT_EQ(ini.readString("Nope", "Text", "def"), "def");
  EXPECT_EQ(ini.readString("S", "Empty", "def"), "");
  EXPECT_EQ(ini.readString("S", "Blank", "def"), "");
  EXPECT_EQ(ini.readString("S", "Text", "def"), "a b");
  // Asking for the comment's whole text still gives the default, so lines starting with ';' are
  // skipped rather than parsed as keys.
  EXPECT_EQ(ini.readString("S", ";Commented", "def"), "def");
  EXPECT_EQ(ini.readString("S", "NoEquals", "def"), "def");
  // valueExists tells a present but empty value apart from a missing one, which readString with a
  // default of "" cannot do.
  EXPECT_TRUE(ini.valueExists("S", "Empty"));
  EXPECT_FALSE(ini.valueExists("S", "Missing"));
  EXPECT_TRUE(ini.sectionExists("s"));
  EXPECT_FALSE(ini.sectionExists("T"));
}

// [a] is the same section as [A] ignoring case, so only the first [A] and its first k are visible;
// "other", under the later [a], is not found.
TEST_F(IniFileTest, FirstSectionAndFirstKeyOfANameWin) {
  writeBytes(path, "[A]\nk=1\nk=2\n[a]\nk=3\nother=4\n");
  IniFile ini(path);
  EXPECT_EQ(ini.readString("A", "k", ""), "1");
  EXPECT_EQ(ini.readString("A", "other", "none"), "none");
  // The write replaces the value of the first k line only; the second k and the duplicate section
  // stay byte for byte.
  ini.writeString("A", "k", "9");
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(readBytes(path), "[A]\nk=9\nk=2\n[a]\nk=3\nother=4\n");
}

// parseProfileInt accepts only a whole trimmed text: an optional sign directly before decimal
// digits, or 0x/0X hex digits. Any trailing text, a blank after the sign, an empty text or a value
// out of range gives the default. Hex is taken as 32 bits, so 0xFFFFFFFF gives -1, while
// 0x100000000 needs 33 bits and is rejected. Decimal must fit int: 2147483647 passes, 2147483648
// fails.
TEST(ProfileInt, ReadsWholeNumbersWithSignAndHexadecimal) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"12", 12},          {"-5", -5},
      {"+7", 7},           {" 42 ", 42},
      {"12abc", -99},      {"3.9", -99},
      {"7.5", -99},        {"12 abc", -99},
      {"0x1Fg", -99},      {"- 5", -99},
      {"abc", -99},        {"", -99},
      {"-", -99},          {"0x1F", 31},
      {"0XfF", 255},       {"0xFFFFFFFF", -1},
      {"0x", -99},         {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN}, {"2147483648", -99},
      {"99999999999999999999", -99}, {"0x100000000", -99},
  };
  // No accepted case parses to -99, so -99 marks a rejection unambiguously.
  for (const Case& c : cases) EXPECT_EQ(config::parseProfileInt(c.text, -99), c.expected) << '"' << c.text << '"';
}

// readBool takes any nonzero integer as true (2 and -1 both count). It gives the default for a
// non-number such as "yes" and for an empty value.
TEST_F(IniFileTest, IntegersAndBooleans) {
  writeBytes(path, "[S]\nn=  17\nbad=x\nempty=\nt=1\nf=0\ntwo=2\nneg=-1\nword=yes\n");
  IniFile ini(path);
  EXPECT_EQ(ini.readInteger("S", "n", 0), 17);
  EXPECT_EQ(ini.readInteger("S", "bad", 5), 5);
  EXPECT_EQ(ini.readInteger("S", "empty", 5), 5);
  EXPECT_EQ(ini.readInteger("S", "missing", 5), 5);
  struct Case {
    const char* key;
    bool def;
    bool expected;
  } cases[] = {{"t", false, true},    {"f", true, false},     {"two", false, true},  {"neg", false, true},
               {"word", true, true},  {"word", false, false}, {"empty", true, true}, {"missing", false, false}};
  for (const Case& c : cases) EXPECT_EQ(ini.readBool("S", c.key, c.def), c.expected) << c.key;

  // Rewriting a value keeps the blanks after '=': "n=  17" becomes "n=  -300". Bools are written
  // as 1 and 0.
  ini.writeInteger("S", "n", -300);
  ini.writeBool("S", "t", false);
  ini.writeBool("S", "f", true);
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(readBytes(path), "[S]\nn=  -300\nbad=x\nempty=\nt=0\nf=1\ntwo=2\nneg=-1\nword=yes\n");
}

// Trailing text, including a fractional part, makes the whole value invalid instead of reading its
// leading digits. So "12abc" gives 3, not 12, and "1x" is not true. Blanks around the number are
// allowed.
TEST_F(IniFileTest, IntegersWithTrailingTextReadAsTheDefault) {
  writeBytes(path, "[S]\nletters=12abc\nfraction=7.5\nbool=1x\nblanks= 8 \n");
  IniFile ini(path);
  EXPECT_EQ(ini.readInteger("S", "letters", 3), 3);
  EXPECT_EQ(ini.readInteger("S", "fraction", 3), 3);
  EXPECT_FALSE(ini.readBool("S", "bool", false));
  EXPECT_EQ(ini.readInteger("S", "blanks", 3), 8);
}

// A file with everything a hand-edited file may hold.
const std::string kMixedFile =
    "; comment at the top\r\n"
    "\r\n"
    "[Unknown]\r\n"
    "Foo = bar  \r\n"
    "[Main]\r\n"
    "Left=10\n"
    "Top =20\r\n"
    "\r\n"
    "; trailing comment of Main\r\n"
    "[Other]\r\n"
    "x=1";

// "MAIN"/"top" find the "Top =20" line. Only its value changes; the blank before '=', the mixed
// CRLF and LF ends, the comments, the unknown section and the missing final line end all stay.
TEST_F(IniFileTest, WritingOneKeyKeepsEveryOtherByte) {
  writeBytes(path, kMixedFile);
  IniFile ini(path);
  ini.writeInteger("MAIN", "top", 345);
  ASSERT_TRUE(ini.flush());
  std::string expected = kMixedFile;
  // 7 is the length of "Top =20".
  expected.replace(expected.find("Top =20"), 7, "Top =345");
  EXPECT_EQ(readBytes(path), expected);
}

// A new key goes right after the last key line of its section, before that section's blank line
// and trailing comment, here with a CRLF end. [Other]'s last line "x=1" has no line end, so one is
// added before "y=2".
TEST_F(IniFileTest, NewKeyGoesAfterTheSectionsLastKeyLine) {
  writeBytes(path, kMixedFile);
  IniFile ini(path);
  ini.writeString("Main", "Width", "550");
  ini.writeString("Other", "y", "2");
  ASSERT_TRUE(ini.flush());
  std::string expected = kMixedFile;
  // 9 is the length of "Top =20\r\n", so Width lands right after Top's line end.
  expected.insert(expected.find("Top =20\r\n") + 9, "Width=550\r\n");
  expected += "\r\ny=2\r\n";
  EXPECT_EQ(readBytes(path), expected);
}

// A new section is appended at the end. A missing file gets CRLF ends; an existing file gets its
// own ends (LF in the second case). A missing final line end is added first, and an existing blank
// last line is kept without adding another.
TEST_F(IniFileTest, NewSectionGoesToTheEnd) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", "[New]\r\nk=v\r\n"},
      {"[A]\na=1\n", "[A]\na=1\n[New]\nk=v\n"},
      {"[A]\r\na=1", "[A]\r\na=1\r\n[New]\r\nk=v\r\n"},
      {"[A]\r\na=1\r\n\r\n", "[A]\r\na=1\r\n\r\n[New]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) {
    // An empty "before" means no file at all: unlink removes the one the previous case wrote.
    if (c.before.empty()) unlink(path.c_str());
    else writeBytes(path, c.before);
    IniFile ini(path);
    ini.writeString("New", "k", "v");
    ASSERT_TRUE(ini.flush());
    EXPECT_EQ(readBytes(path), c.after) << c.before;
  }
}

// A key for an empty section goes directly after its header. The final "[B]" gets its missing line
// end before b=2 follows.
TEST_F(IniFileTest, KeyIntoAnEmptySectionAtTheEndWithoutLineEnd) {
  writeBytes(path, "[A]\r\n[B]");
  IniFile ini(path);
  ini.writeString("A", "a", "1");
  ini.writeString("B", "b", "2");
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(readBytes(path), "[A]\r\na=1\r\n[B]\r\nb=2\r\n");
}

// The API takes UTF-8 and the file holds the CP932 bytes. A new file gets CRLF ends, and the
// lowercase "name" still finds the key on reread.
TEST_F(IniFileTest, TextIsCp932InTheFileAndUtf8InTheApi) {
  IniFile ini(path);
  ini.writeString("設定1", "Name", "ﾕｰｻﾞ1 設定");
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(readBytes(path), "[\x90\xdd\x92\xe8" "1]\r\nName=\xd5\xb0\xbb\xde" "1 \x90\xdd\x92\xe8\r\n");
  IniFile again(path);
  EXPECT_EQ(again.readString("設定1", "name", ""), "ﾕｰｻﾞ1 設定");
}

// A value that CP932 cannot hold is stored as EF BB BF and its UTF-8, so that a path typed with
// the wave dash of Japanese input methods (U+301C) reads back as the path it was; a value that fits
// keeps the CP932 bytes the other platform reads.
TEST_F(IniFileTest, ValuesThatCp932CannotHoldAreStoredAsMarkedUtf8) {
  // Each case gives a value and the exact bytes expected after "File1=". A value that already
  // begins with U+FEFF gets a second mark, so a read strips only the added one. Non-CP932 bytes
  // reach the API through cp932::toUtf8 and are stored back as those raw bytes. When the raw bytes
  // would begin with the mark, the value is stored marked instead.
  struct Case {
    const char* what;
    std::string value, stored;
  } cases[] = {
      {"ASCII", "/home/nc/O7100.nc", "/home/nc/O7100.nc"},
      {"Japanese that CP932 holds", "/home/加工/O1.nc", "/home/\x89\xc1\x8d\x48/O1.nc"},
      {"half-width katakana", "ﾕｰｻﾞ1", "\xd5\xb0\xbb\xde" "1"},
      {"wave dash U+301C", "/home/加工〜A/O7100.nc", "\xEF\xBB\xBF/home/加工〜A/O7100.nc"},
      {"accented letter", "/home/café", "\xEF\xBB\xBF/home/café"},
      {"emoji", "/nc/🔧", "\xEF\xBB\xBF/nc/🔧"},
      {"a text that begins with U+FEFF", "\xEF\xBB\xBFx", "\xEF\xBB\xBF\xEF\xBB\xBFx"},
      // Bytes that are no CP932 keep their round trip, also where they would spell the mark.
      {"bytes that are no CP932", cp932::toUtf8("\x80\xA0"), "\x80\xA0"},
      {"bytes that would spell the mark", cp932::toUtf8("\xEF\xBB\xBF" "a"),
       "\xEF\xBB\xBF" + cp932::toUtf8("\xEF\xBB\xBF" "a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(path.c_str());
    IniFile ini(path);
    ini.writeString("Recent File List", "File1", c.value);
    ASSERT_TRUE(ini.flush());
    EXPECT_EQ(readBytes(path), "[Recent File List]\r\nFile1=" + c.stored + "\r\n");
    // A temporary IniFile rereads from disk, so the round trip is tested against the file rather
    // than against pending writes.
    EXPECT_EQ(IniFile(path).readString("Recent File List", "File1", ""), c.value);
  }
}

// A value is trimmed first and then checked for the mark, so " <mark>café " gives "café". A mark
// later in a value is plain CP932 bytes.
TEST_F(IniFileTest, StoredMarkedUtf8ReadsAsItsTextAndTheMarkCountsOnlyAtTheStart) {
  writeBytes(path, "[Setting]\r\nDirPath=\xEF\xBB\xBF/home/加工〜A\r\nName= \xEF\xBB\xBF" "café \r\n"
                   "Mid=a\xEF\xBB\xBF\r\nBad=\xEF\xBB\xBF\x82\xa0\r\n");
  IniFile ini(path);
  EXPECT_EQ(ini.readString("Setting", "DirPath", ""), "/home/加工〜A");
  EXPECT_EQ(ini.readString("Setting", "Name", ""), "café");
  // Elsewhere the bytes are CP932 as ever; after the mark, bytes that are no UTF-8 are read as CP932.
  EXPECT_EQ(ini.readString("Setting", "Mid", ""), cp932::toUtf8("a\xEF\xBB\xBF"));
  // After the mark, bytes that are not UTF-8 make the whole value, mark included, decode as CP932.
  const std::string bad = ini.readString("Setting", "Bad", "");
  EXPECT_EQ(bad, cp932::toUtf8("\xEF\xBB\xBF\x82\xa0"));
  // Writing the fallback text back and rereading it must give the same text, so the fallback is
  // stable over a save.
  ini.writeString("Setting", "Bad", bad);
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(IniFile(path).readString("Setting", "Bad", ""), bad);
}

// A file with a UTF-8 or UTF-16 mark holds every value as plain text of its own encoding; a value
// there that begins with U+FEFF is taken as in a CP932 file, so the mark never shows in a value.
TEST_F(IniFileTest, MarkedFilesKeepWrittenValuesThatCp932CannotHold) {
  using E = config::IniDocument::Encoding;
  // In a marked file, values are plain text of that encoding, even "〜" and "€". DirPath_Sub is
  // rewritten in place, and the new keys follow Name in the order they were written. A written
  // value that begins with U+FEFF is stored with one extra U+FEFF, so the reread gives it whole.
  for (E e : {E::Utf8Mark, E::Utf16LeMark, E::Utf16BeMark}) {
    SCOPED_TRACE(static_cast<int>(e));
    // The "\xEF\xBB\xBF" here is a U+FEFF inside the text, and encodeAs converts it along with the
    // rest.
    writeBytes(path, encodeAs(e, "[Setting1]\r\nDirPath_Sub=/old\r\nName=\xEF\xBB\xBF" "€\r\n"));
    IniFile ini(path);
    EXPECT_EQ(ini.readString("Setting1", "Name", ""), "€");
    ini.writeString("Setting1", "DirPath_Sub", "/home/加工〜A");
    ini.writeString("Setting1", "Mail_Subject", "\xEF\xBB\xBF" "é");
    ini.writeString("Setting1", "Font Name", "ＭＳ ゴシック");
    ASSERT_TRUE(ini.flush());
    EXPECT_EQ(readBytes(path), encodeAs(e, "[Setting1]\r\nDirPath_Sub=/home/加工〜A\r\nName=\xEF\xBB\xBF" "€\r\n"
                                           "Mail_Subject=\xEF\xBB\xBF\xEF\xBB\xBF" "é\r\nFont Name=ＭＳ ゴシック\r\n"));
    IniFile again(path);
    EXPECT_EQ(again.readString("Setting1", "DirPath_Sub", ""), "/home/加工〜A");
    EXPECT_EQ(again.readString("Setting1", "Mail_Subject", ""), "\xEF\xBB\xBF" "é");
    EXPECT_EQ(again.readString("Setting1", "Font Name", ""), "ＭＳ ゴシック");
  }
}

// A path that is no UTF-8 keeps its bytes in a file of every encoding, also when other keys are
// written later; read as a text, the same value reads as CP932 as ever.
TEST_F(IniFileTest, PathsThatAreNoUtf8KeepTheirBytes) {
  using E = config::IniDocument::Encoding;
  // Neither byte string is valid UTF-8. writePath must store each so that readPath returns the
  // identical bytes.
  const std::string sjis = "/nc/\x83\x65\x83\x58\x83\x67.nc", latin1 = "/nc/caf\xE9.nc";
  for (E e : {E::Cp932, E::Utf8Mark, E::Utf16LeMark, E::Utf16BeMark}) {
    SCOPED_TRACE(static_cast<int>(e));
    writeBytes(path, encodeAs(e, "[Recent File List]\r\nFile1=/old.nc\r\n"));
    IniFile ini(path);
    ini.writePath("Recent File List", "File1", sjis);
    ini.writePath("Recent File List", "File2", latin1);
    ASSERT_TRUE(ini.flush());
    // A second instance writes an unrelated key, so its flush must carry File1 and File2 over
    // unchanged.
    IniFile other(path);
    other.writeString("Recent File List", "File3", "x");
    ASSERT_TRUE(other.flush());
    IniFile again(path);
    EXPECT_EQ(again.readPath("Recent File List", "File1", ""), sjis);
    EXPECT_EQ(again.readPath("Recent File List", "File2", ""), latin1);
    // readString sees the stored form, the mark followed by the raw bytes decoded as CP932, and
    // does so in every file encoding.
    EXPECT_EQ(again.readString("Recent File List", "File1", ""), cp932::toUtf8("\xEF\xBB\xBF" + sjis));
  }
}

TEST_F(IniFileTest, DoubleByteNamesAreNotFoldedInTheirTrailByte) {
  // 0x83 0x41 ("ア") must not match 0x83 0x61, and a trail byte 0x5D is no closing bracket.
  writeBytes(path, "[\x83\x61]\nk=wrong\n[\x83\x41]\nk=right\n[\x81\x5d" "x]\nk=dash\n");
  IniFile ini(path);
  // The lookup name is compared in its CP932 form, so "ア" finds only the second section, although
  // the first would match under ASCII case folding.
  EXPECT_EQ(ini.readString("ア", "k", ""), "right");
  EXPECT_EQ(ini.readString("‐x", "k", ""), "dash");
}

// 5000 letters followed by multibyte text show that neither writing nor reading cuts the value,
// including its final characters.
TEST_F(IniFileTest, LongValuesAreNotTruncated) {
  std::string longValue;
  for (int i = 0; i < 5000; ++i) longValue += static_cast<char>('a' + i % 26);
  longValue += "データ";
  IniFile ini(path);
  ini.writeString("S", "long", longValue);
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(IniFile(path).readString("S", "long", ""), longValue);
}

// Each CR and each LF in a value is written as one blank: "\r\n" gives two blanks and "\n" one, so
// no line such as "[Evil]" can start inside the value.
TEST_F(IniFileTest, LineBreaksInAValueCannotAddLines) {
  IniFile ini(path);
  ini.writeString("S", "k", "a\r\n[Evil]\nx=1");
  ASSERT_TRUE(ini.flush());
  IniFile again(path);
  EXPECT_FALSE(again.sectionExists("Evil"));
  EXPECT_EQ(again.readString("S", "k", ""), "a  [Evil] x=1");
}

// A read of a missing file and a flush with nothing pending create neither the INI file nor its
// ".lock" companion.
TEST_F(IniFileTest, ReadingNeverCreatesTheFile) {
  IniFile ini(path);
  EXPECT_EQ(ini.readString("S", "k", "d"), "d");
  EXPECT_TRUE(ini.flush());  // nothing to write
  EXPECT_FALSE(fileExists(path));
  EXPECT_FALSE(fileExists(path + ".lock"));
}

// Reads see the write before the flush while the disk still holds the old value. flush() applies
// the pending change to the file as it is now, so the [B] another writer added survives.
// Afterwards the object reads the new content.
TEST_F(IniFileTest, WritesAreVisibleBeforeFlushAndApplyToTheCurrentFile) {
  writeBytes(path, "[A]\na=1\n");
  IniFile ini(path);
  ini.writeString("A", "a", "2");
  EXPECT_EQ(ini.readString("A", "a", ""), "2");
  EXPECT_EQ(readBytes(path), "[A]\na=1\n");
  writeBytes(path, "[A]\na=1\n[B]\nb=1\n");  // someone else wrote meanwhile
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(readBytes(path), "[A]\na=2\n[B]\nb=1\n");
  EXPECT_EQ(ini.readString("B", "b", ""), "1");
}

// writeStringIfMissing is decided against the file as it is at the flush. "a" exists, so it stays
// 1. "c" is missing, so it is added.
TEST_F(IniFileTest, AWriteIfMissingFillsInOnlyAKeyThatTheFileLacksAtTheFlush) {
  writeBytes(path, "[A]\na=1\n");
  IniFile ini(path);
  ini.writeStringIfMissing("A", "a", "2");
  ini.writeStringIfMissing("A", "b", "2");
  ini.writeStringIfMissing("A", "c", "2");
  EXPECT_EQ(ini.readString("A", "a", ""), "1");
  // Before the flush the file lacks b, so the fill-in value shows.
  EXPECT_EQ(ini.readString("A", "b", ""), "2");
  writeBytes(path, "[A]\na=1\nb=3\n");  // someone else wrote meanwhile
  // Another writer stored b=3 meanwhile, so the pending b=2 is dropped and b keeps 3.
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(readBytes(path), "[A]\na=1\nb=3\nc=2\n");
}

// The program holds its instance from start to exit. Because its flush merges into the current
// file rather than writing its start-time copy, the dialog's [UserPos] survives.
TEST_F(IniFileTest, TwoWritersOfDifferentSectionsBothSurvive) {
  writeBytes(path, "[Main]\r\nTop=1\r\n");
  IniFile program(path);  // read at start, written at exit
  IniFile dialog(path);
  dialog.writeInteger("UserPos", "Left", 5);
  dialog.writeInteger("UserPos", "Top", 6);
  ASSERT_TRUE(dialog.flush());
  program.writeInteger("Main", "Top", 99);
  ASSERT_TRUE(program.flush());
  IniFile result(path);
  EXPECT_EQ(result.readInteger("Main", "Top", 0), 99);
  EXPECT_EQ(result.readInteger("UserPos", "Left", 0), 5);
  EXPECT_EQ(result.readInteger("UserPos", "Top", 0), 6);
}

// Four threads each open, write and flush a new IniFile for every key. All 100 keys are present
// afterwards only if no flush overwrites a key another thread wrote.
TEST_F(IniFileTest, ConcurrentWritersLoseNoKey) {
  constexpr int kWriters = 4, kKeys = 25;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop variable changes; this gives access to path.
    threads.emplace_back([this, w] {
      for (int k = 0; k < kKeys; ++k) {
        IniFile ini(path);
        ini.writeInteger("W" + std::to_string(w), "k" + std::to_string(k), k);
        EXPECT_TRUE(ini.flush());
      }
    });
  }
  // All threads must finish before the result file is read.
  for (std::thread& t : threads) t.join();
  IniFile result(path);
  for (int w = 0; w < kWriters; ++w)
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(result.readInteger("W" + std::to_string(w), "k" + std::to_string(k), -1), k);
}

// 100 writes over 7 sections go out in one flush, and a successful flush clears the pending
// writes.
TEST_F(IniFileTest, BatchOfManyKeysIsOneConsistentRewrite) {
  IniFile ini(path);
  for (int i = 0; i < 100; ++i) ini.writeInteger("S" + std::to_string(i % 7), "k" + std::to_string(i), i);
  ASSERT_TRUE(ini.flush());
  EXPECT_FALSE(ini.hasPendingWrites());
  IniFile result(path);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(result.readInteger("S" + std::to_string(i % 7), "k" + std::to_string(i), -1), i);
  // No temporary file is left behind.
  int files = 0;
  // Each entry not named test.ini.lock adds 1, so a leftover temporary file would raise the count
  // above 1.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.path().filename() != "test.ini.lock";
  EXPECT_EQ(files, 1);
}

// A flush into a missing folder returns false and fills the error text. The writes stay pending
// and visible to reads.
TEST_F(IniFileTest, AFailedWriteReturnsFalseAndKeepsTheWrites) {
  IniFile ini(dir.file("missing-folder/test.ini"));
  ini.writeString("S", "k", "v");
  std::string error;
  EXPECT_FALSE(ini.flush(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(ini.hasPendingWrites());
  EXPECT_EQ(ini.readString("S", "k", ""), "v");
}

// writeIniString writes through the symlink: the link stays a link, and the target keeps its 0640
// mode while its content changes.
TEST_F(IniFileTest, KeepsTheFileModeAndWritesThroughASymlink) {
  std::string real = dir.file("real.ini");
  writeBytes(real, "[S]\nk=1\n");
  // A known non-default mode on the target lets the test detect a replacement file that was
  // created with another mode.
  chmod(real.c_str(), 0640);
  ASSERT_EQ(symlink(real.c_str(), path.c_str()), 0);
  ASSERT_TRUE(config::writeIniString(path, "S", "k", "2"));
  struct stat st {};
  ASSERT_EQ(lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(readBytes(real), "[S]\nk=2\n");
}

}  // namespace

// A "Setting.ini" saved by another editor: with a UTF-8 mark, in UTF-16 with its mark (either
// order), or with CR-only line ends. Its first section must be read, and a write must keep the
// file's encoding, its line ends and every line it does not change (also characters CP932 lacks).
TEST_F(IniFileTest, EncodingsAndLineEndsOfOtherEditors) {
  using E = config::IniDocument::Encoding;
  // Each case pairs a file encoding with the line end used throughout the file.
  struct Case { E encoding; const char* eol; };
  const Case cases[] = {
      {E::Cp932, "\r\n"},      {E::Cp932, "\n"},      {E::Cp932, "\r"},
      {E::Utf8Mark, "\r\n"},   {E::Utf8Mark, "\n"},   {E::Utf8Mark, "\r"},
      {E::Utf16LeMark, "\r\n"}, {E::Utf16LeMark, "\r"}, {E::Utf16BeMark, "\r\n"}, {E::Utf16BeMark, "\n"},
  };
  for (const Case& c : cases) {
    // The label adds CRLF, CR or LF, chosen from the first two characters of eol, to the
    // encoding's number.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.encoding)) + (c.eol[0] == '\r' ? c.eol[1] ? " CRLF" : " CR" : " LF"));
    const std::string eol = c.eol;
    // The CP932 file cannot hold the Euro sign; the others keep it in a line nobody writes.
    const std::string memo = c.encoding == E::Cp932 ? "名前" : "名前€";
    const std::string text = "[Setting1]" + eol + "Port=/dev/ttyUSB3" + eol + "Name=" + memo + eol +
                             "[Main]" + eol + "Width=700" + eol;
    writeBytes(path, encodeAs(c.encoding, text));

    IniFile ini(path);
    EXPECT_EQ(ini.readString("Setting1", "Port", "COM1"), "/dev/ttyUSB3");
    EXPECT_EQ(ini.readInteger("Main", "Width", 0), 700);
    EXPECT_TRUE(ini.sectionExists("Setting1"));

    // Width is rewritten in place, and Speed goes after Name, the last key line of Setting1,
    // before [Main], in the file's own encoding and line end.
    ini.writeInteger("Main", "Width", 800);
    ini.writeString("Setting1", "Speed", "5");
    ASSERT_TRUE(ini.flush());
    const std::string expected = "[Setting1]" + eol + "Port=/dev/ttyUSB3" + eol + "Name=" + memo + eol +
                                 "Speed=5" + eol + "[Main]" + eol + "Width=800" + eol;
    EXPECT_EQ(readBytes(path), encodeAs(c.encoding, expected));
    IniFile again(path);
    EXPECT_EQ(again.readString("Setting1", "Speed", ""), "5");
    EXPECT_EQ(again.readString("Setting1", "Port", "COM1"), "/dev/ttyUSB3");
  }
}

// A file holding only the UTF-16LE mark keeps that encoding. Its new section and key are written
// as UTF-16LE with CRLF ends.
TEST_F(IniFileTest, AMarkedFileWithoutLinesGetsItsFirstKeyInItsEncoding) {
  writeBytes(path, "\xFF\xFE");
  IniFile ini(path);
  ini.writeString("Main", "Top", "5");
  ASSERT_TRUE(ini.flush());
  EXPECT_EQ(readBytes(path), "\xFF\xFE" + cp932::utf8ToUtf16("[Main]\r\nTop=5\r\n", false));
}

#include "editor/file_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <map>

#include "support/temp_folder.h"

using namespace filesearch;

namespace {

struct Recorder : SearchSink {
  std::vector<Hit> hits;
  std::vector<std::string> malformed;
  std::vector<std::string> unreadablePaths;
  void hit(Hit h) override { hits.push_back(std::move(h)); }
  void malformedMask(const std::string& m) override { malformed.push_back(m); }
  void unreadable(const std::string& p) override { unreadablePaths.push_back(p); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Hit& h : hits) out.push_back(hitText(h));
    return out;
  }
};

std::vector<std::pair<int64_t, std::string>> searchBytes(const std::string& bytes, const std::string& needle,
                                                        bool firstOnly = false) {
  TempFolder dir;
  writeBytes(dir.file("f.nc"), bytes);
  std::vector<std::pair<int64_t, std::string>> out;
  std::atomic<bool> stop{false};
  EXPECT_TRUE(searchFile(dir.file("f.nc"), needle, firstOnly, stop,
                         [&](int64_t line, std::string_view text) { out.emplace_back(line, std::string(text)); }));
  return out;
}

// Hits by a plain split of the whole text: the lines that hold the needle, by 1-based number.
std::map<int64_t, std::string> referenceHits(const std::string& bytes, const std::string& needle) {
  std::map<int64_t, std::string> out;
  int64_t line = 1;
  std::string current;
  auto endLine = [&] {
    if (current.find(needle) != std::string::npos) out[line] = current;
    current.clear();
    ++line;
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      endLine();
    } else if (bytes[i] == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      endLine();
    } else {
      current += bytes[i];
    }
  }
  endLine();
  return out;
}

std::map<int64_t, std::string> foundHits(const std::string& bytes, const std::string& needle) {
  TempFolder dir;
  writeBytes(dir.file("f.nc"), bytes);
  std::map<int64_t, std::string> found;
  std::atomic<bool> stop{false};
  EXPECT_TRUE(searchFile(dir.file("f.nc"), needle, false, stop,
                         [&](int64_t l, std::string_view t) { found[l] = std::string(t); }));
  return found;
}

}  // namespace

TEST(FileMasks, Splitting) {
  struct Case { const char* text; std::vector<std::string> parts; };
  const Case cases[] = {
      {"*.NC", {"*.NC"}},
      {"*.NC;*.TXT", {"*.NC", "*.TXT"}},
      {"*.NC; *.TXT", {"*.NC", " *.TXT"}},      // blanks are kept
      {"*.NC;", {"*.NC"}},                      // a final ";" adds nothing
      {"*.NC;;*.TXT", {"*.NC", "", "*.TXT"}},   // an empty part between two stays
      {";*.NC", {"", "*.NC"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitMasks(c.text), c.parts) << c.text;
}

TEST(FileMasks, Matching) {
  struct Case { const char* mask; const char* path; bool match; };
  const Case cases[] = {
      {"*.NC", "/data/NCDATA/O1000.NC", true},
      {"*.NC", "/data/ncdata/o1000.nc", true},   // letter case does not matter
      {"*.nc", "/data/O1000.NC", true},
      {"O1*.NC", "/data/O1000.NC", false},       // the whole path must match
      {"*/O1*.NC", "/data/O1000.NC", true},
      {"*.NC", "/data/O1000.NCX", false},
      {"*O1???.NC", "/d/O1000.NC", true},
      {"*O1???.NC", "/d/O100.NC", false},
      {"*[0-9].NC", "/d/O1000.NC", true},
      {"*[!0-9].NC", "/d/O1000.NC", false},
      {"*[AB]*", "/d/xbx", true},
      {"*", "/d/anything", true},
      {"*.ＮＣ", "/d/ｏ1.ｎｃ", true},             // full-width letters too
      {"*テスト?.NC", "/d/テスト1.NC", true},     // "?" is one character, not one byte
      {"", "/d/a.nc", false},
      {" *.TXT", "/d/a.txt", false},
  };
  for (const Case& c : cases) {
    std::optional<FileMask> m = FileMask::parse(c.mask);
    ASSERT_TRUE(m) << c.mask;
    EXPECT_EQ(m->matches(c.path), c.match) << c.mask << " " << c.path;
  }
  for (const char* bad : {"*[0-9", "[", "*[a-]", "*[!"}) EXPECT_FALSE(FileMask::parse(bad)) << bad;
}

TEST(FileMasks, ManyStarsStayFast) {
  std::optional<FileMask> m = FileMask::parse("*a*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->matches(std::string(5000, 'a')));
}

TEST(FileSearchFile, LinesAndLineEnds) {
  using Hits = std::vector<std::pair<int64_t, std::string>>;
  EXPECT_EQ(searchBytes("O1000\r\nG01X1\r\nG00\r\nG01Y2", "G01"), (Hits{{2, "G01X1"}, {4, "G01Y2"}}));
  EXPECT_EQ(searchBytes("A\nG01\rB\rG01 G01\n", "G01"), (Hits{{2, "G01"}, {4, "G01 G01"}}));
  EXPECT_EQ(searchBytes("\r\n\r\n\n\rG01", "G01"), (Hits{{5, "G01"}}));
  EXPECT_EQ(searchBytes("G01\r\nG01\r\nG01\r\n", "G01", true), (Hits{{1, "G01"}}));   // first hit only
  EXPECT_EQ(searchBytes("g01\r\n", "G01"), Hits{});                                   // case-sensitive
  EXPECT_EQ(searchBytes("", "G01"), Hits{});
}

TEST(FileSearchFile, DoubleByteCharactersAreWholeCharacters) {
  // "ア" is 0x83 0x41 in code page 932: its trail byte is an "A", which must not match on its own.
  using Hits = std::vector<std::pair<int64_t, std::string>>;
  EXPECT_EQ(searchBytes("\x83\x41\r\nA\r\n", "A"), (Hits{{2, "A"}}));
  EXPECT_EQ(searchBytes("\x83\x41" "A\r\n", "A"), (Hits{{1, "\x83\x41" "A"}}));
}

TEST(FileSearchFile, LinesAcrossBlockBoundaries) {
  // Lines that straddle the 1 MiB blocks, a CR LF split between two blocks, and a line longer than
  // a block; checked against a plain split of the whole text.
  std::string bytes;
  for (int i = 0; bytes.size() < (1u << 20) - 8; ++i) bytes += "X" + std::to_string(i) + "\r\n";
  bytes.resize((1u << 20) - 1);
  bytes += "\r\nNEEDLE one\r\n" + std::string(3u << 20, 'y') + "NEEDLE\nz\rNEEDLE three";
  ASSERT_EQ(bytes[(1u << 20) - 1], '\r');

  const std::map<int64_t, std::string> expected = referenceHits(bytes, "NEEDLE");
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(foundHits(bytes, "NEEDLE"), expected);
}

TEST(FileSearchFile, OverlongLinesAreSearchedInPieces) {
  // A 20 MB line is listed once, wherever its hits lie, and the lines after it keep their numbers.
  std::string longLine(20u << 20, 'z');
  longLine.replace(3u << 20, 6, "NEEDLE");
  longLine.replace(15u << 20, 6, "NEEDLE");
  const std::string bytes = "A\r\n" + longLine + "\r\nNEEDLE two\r\n" + std::string(9u << 20, 'q') + "NEEDLE";
  std::map<int64_t, std::string> found = foundHits(bytes, "NEEDLE");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.count(2), 1u);
  EXPECT_NE(found[2].find("NEEDLE"), std::string::npos);
  EXPECT_LE(found[2].size(), 17u << 20);   // never the whole line at once
  EXPECT_EQ(found[3], "NEEDLE two");
  EXPECT_EQ(found.count(4), 1u);
  // A hit that only the cut between two pieces could find.
  std::string across(9u << 20, 'z');
  const std::size_t at = (8u << 20) + (1u << 20) - 3;
  across.replace(at, 6, "NEEDLE");
  EXPECT_EQ(foundHits(across + "\r\nX", "NEEDLE").count(1), 1u);
  // A trail byte of a double-byte character after the cut is no hit.
  std::string kanji;
  while (kanji.size() < (10u << 20)) kanji += "\x83\x41";   // "ア" repeated; its trail byte is "A"
  EXPECT_TRUE(foundHits(kanji + "\r\n", "A").empty());
}

TEST(FileSearchFile, AHitListsTheFirstCharactersOfItsLine) {
  const std::string kanji = "\x83\x41";   // "ア"
  struct Case { std::string line; std::string text; };
  const Case cases[] = {
      {"G01X1.", "G01X1."},
      {std::string(kHitTextChars, 'x'), std::string(kHitTextChars, 'x')},
      {std::string(kHitTextChars + 1, 'x'), std::string(kHitTextChars, 'x') + "…"},
      // Characters, not bytes; a double-byte character is never cut in two.
      {"x" + [&] { std::string k; for (std::size_t i = 0; i < kHitTextChars; ++i) k += kanji; return k; }(),
       "x" + [] { std::string k; for (std::size_t i = 1; i < kHitTextChars; ++i) k += "ア"; return k; }() + "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(hitLineText(c.line), c.text) << c.line.size();

  // A hit that only a later piece of an overlong line holds still lists the line's start.
  TempFolder dir;
  writeBytes(dir.file("f.nc"), "O1\r\nSTART" + std::string(12u << 20, 'z') + "NEEDLE\r\n");
  Recorder r;
  std::atomic<bool> stop{false};
  run({"NEEDLE", dir.path(), "*.NC", false, false}, r, stop);
  ASSERT_EQ(r.hits.size(), 1u);
  EXPECT_EQ(r.hits[0].line, 2);
  EXPECT_EQ(r.hits[0].text, "START" + std::string(kHitTextChars - 5, 'z') + "…");
}

// A file whose read would wait (here a pipe with a writer that sends nothing) is one that cannot be
// read: the search never sits in the kernel where its stop cannot reach it.
TEST(FileSearchFile, AReadThatWouldBlockCountsAsUnreadable) {
  TempFolder dir;
  const std::string fifo = dir.file("held.nc");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  std::atomic<bool> stop{false};
  auto searched = std::async(std::launch::async, [&] {
    return searchFile(fifo, "G01", false, stop, [](int64_t, std::string_view) {});
  });
  const bool returned = searched.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!returned) (void)::write(writer, "\n", 1);   // lets a blocked read go, so the test can end
  ::close(writer);
  EXPECT_TRUE(returned) << "the read blocked";
  EXPECT_FALSE(searched.get());
}

TEST(FileSearchFile, MixedLineEndsInALongText) {
  // Every kind of line end at every offset of the sixteen-byte steps of the line count.
  std::string bytes;
  unsigned seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    const unsigned r = (seed >> 8) % 23;
    bytes += std::string(r % 7, 'x');
    if (r % 5 == 0) bytes += "HIT";
    bytes += r % 3 == 0 ? "\r" : r % 3 == 1 ? "\n" : "\r\n";
    if (r == 22) bytes += "\n\r";
  }
  const std::map<int64_t, std::string> expected = referenceHits(bytes, "HIT");
  ASSERT_GT(expected.size(), 1000u);
  EXPECT_EQ(foundHits(bytes, "HIT"), expected);
}

TEST(FileSearchWalk, MasksFoldersLinksAndErrors) {
  TempFolder dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.file("sub/deeper"));
  writeBytes(dir.file("a.nc"), "G01\r\n");
  writeBytes(dir.file("B.NC"), "X\r\nG01 B\r\n");
  writeBytes(dir.file("c.txt"), "G01 C\r\n");
  writeBytes(dir.file("sub/d.nc"), "G01 D\r\n");
  writeBytes(dir.file("sub/deeper/e(1).nc"), "G01 E\r\n");
  // A link back up the tree must not be walked (it would never end).
  fs::create_directory_symlink(dir.path(), dir.file("sub/loop"));

  struct Case { const char* masks; bool sub; std::vector<std::string> hits; std::vector<std::string> malformed; };
  const std::string p = dir.path() + "/";
  const Case cases[] = {
      {"*.NC", false, {p + "B.NC(2): G01 B", p + "a.nc(1): G01"}, {}},
      {"*.NC", true,
       {p + "B.NC(2): G01 B", p + "a.nc(1): G01", p + "sub/d.nc(1): G01 D", p + "sub/deeper/e(1).nc(1): G01 E"}, {}},
      {"*.NC;*.TXT", false, {p + "B.NC(2): G01 B", p + "a.nc(1): G01", p + "c.txt(1): G01 C"}, {}},
      {"*.NC; *.TXT", false, {p + "B.NC(2): G01 B", p + "a.nc(1): G01"}, {}},
      {"*[.NC;*.TXT", false, {p + "c.txt(1): G01 C"}, {"*[.NC"}},   // reported once, not per file
      {"A.NC", false, {}, {}},
  };
  for (const Case& c : cases) {
    Recorder r;
    std::atomic<bool> stop{false};
    run({"G01", dir.path(), c.masks, c.sub, false}, r, stop);
    EXPECT_EQ(r.texts(), c.hits) << c.masks;
    EXPECT_EQ(r.malformed, c.malformed) << c.masks;
  }
}

TEST(FileSearchWalk, HitKeepsItsPathAndStopEndsTheWalk) {
  TempFolder dir;
  writeBytes(dir.file("x(2).nc"), "G01\r\n");
  Recorder r;
  std::atomic<bool> stop{false};
  run({"G01", dir.path() + "/", "*.NC", false, false}, r, stop);
  ASSERT_EQ(r.hits.size(), 1u);
  EXPECT_EQ(r.hits[0].path, dir.file("x(2).nc"));

  Recorder stopped;
  stop = true;
  run({"G01", dir.path(), "*.NC", false, false}, stopped, stop);
  EXPECT_TRUE(stopped.hits.empty());
}

TEST(FileSearchWalk, UnreadableFileIsReportedAndTheWalkGoesOn) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFolder dir;
  writeBytes(dir.file("a.nc"), "G01\r\n");
  writeBytes(dir.file("b.nc"), "G01\r\n");
  std::filesystem::permissions(dir.file("a.nc"), std::filesystem::perms::none);
  Recorder r;
  std::atomic<bool> stop{false};
  run({"G01", dir.path(), "*.NC", false, false}, r, stop);
  EXPECT_EQ(r.unreadablePaths, std::vector<std::string>{dir.file("a.nc")});
  EXPECT_EQ(r.texts(), std::vector<std::string>{dir.file("b.nc") + "(1): G01"});
}

TEST(FileSearchHistory, AddingAndLoading) {
  struct Case { std::vector<std::string> items; std::string text; int selected; int max;
                std::vector<std::string> after; std::string shown; };
  const std::vector<std::string> ten{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  const Case cases[] = {
      {{}, "G01", -1, 10, {"G01"}, "G01"},
      {{"G01", "M30"}, "G01", -1, 10, {"G01", "M30"}, "G01"},          // the same text twice: once, on top
      {{"M30", "G01"}, "G01", -1, 10, {"G01", "M30"}, "G01"},
      {{"M30", "G01"}, "G01", 1, 10, {"G01", "M30"}, "G01"},           // chosen from the list
      {{"A", "g01", "B"}, "G01", -1, 10, {"G01", "A", "g01", "B"}, "G01"},   // exact comparison
      {ten, "new", -1, 10, {"new", "0", "1", "2", "3", "4", "5", "6", "7", "8"}, "new"},   // the oldest goes
      {{"A", "B"}, "", -1, 10, {"A", "B"}, ""},                        // an empty text changes nothing
  };
  for (const Case& c : cases) {
    std::vector<std::string> items = c.items;
    EXPECT_EQ(addHistory(items, c.text, c.selected, c.max), c.shown) << c.text;
    EXPECT_EQ(items, c.after) << c.text;
  }

  // Loading stops at the first empty value and overwrites what is there.
  std::map<int, std::string> stored{{0, "X"}, {1, "Y"}, {2, ""}, {3, "Z"}};
  auto read = [&](int i) -> std::optional<std::string> {
    auto it = stored.find(i);
    return it == stored.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  std::vector<std::string> items{"a", "b", "c"};
  EXPECT_EQ(loadHistory(items, read, 10), "X");
  EXPECT_EQ(items, (std::vector<std::string>{"X", "Y", "c"}));
  std::vector<std::string> none;
  EXPECT_EQ(loadHistory(none, [](int) { return std::nullopt; }, 10), "");
  EXPECT_TRUE(none.empty());

  EXPECT_EQ(storedHistoryValue(std::string(300, 'A')), std::string(255, 'A'));
  // A double-byte character that would be cut in half is left out whole.
  std::string mixed = std::string(254, 'A') + "ア";
  EXPECT_EQ(storedHistoryValue(mixed), std::string(254, 'A'));
  EXPECT_EQ(storedHistoryValue("G01"), "G01");
  // A value that CP932 cannot hold is stored as the mark and UTF-8, and cut in those bytes.
  EXPECT_EQ(storedHistoryValue(std::string(240, 'A') + "〜〜〜〜〜〜"), std::string(240, 'A') + "〜〜〜〜");
  EXPECT_EQ(storedHistoryValue("/home/加工〜A"), "/home/加工〜A");
}

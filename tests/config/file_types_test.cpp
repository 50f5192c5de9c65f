/*
 * Tests the open-file type filter and its user-defined entries. The filter is one '|'-separated
 * string of name and pattern pairs, seven entries in all, with the two user entries taken from
 * TOptionValues in the third and fourth slots. Parsing splits the string back into names and
 * ';'-separated patterns. Default extensions are chosen by 1-based filter index. User type input
 * is normalised before being stored back into the options.
 */
#include "config/file_types.h"

#include <gtest/gtest.h>

namespace {

// With default options, the last entry's name is padded with spaces and its pattern is empty,
// which the string ends with.
TEST(FileFilter, DefaultText) {
  EXPECT_EQ(config::buildFileFilter(TOptionValues{}),
            "NC文章(*.nc;*.nc1;*.nc0)|*.NC;*.NC1;*.NC0|"
            "ﾃｷｽﾄ(*.txt)|*.TXT|"
            "ﾕｰｻﾞ1(*.*)|*.*|"
            "ﾕｰｻﾞ2(*.*)|*.*|"
            "すべて表示(*.*)|*.*|"
            "OSP用(*.MIN;*.SUB;*.SDF;*.RBT;*.SSB;*.RPD)|*.MIN;*.SUB;*.SDF;*.RBT;*.SSB;*.RPD|"
            "拡張子無し    |");
}

// A user entry's name is its stored name plus its mask in parentheses, as "形状(*.nc2)" shows.
TEST(FileFilter, ParsesIntoSevenEntries) {
  TOptionValues o;
  o.User1Name = "形状";
  o.User1Mask = "*.nc2";
  o.User2Mask = "*.a;*.b";
  auto e = config::parseFileFilter(config::buildFileFilter(o));
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[0].name, "NC文章(*.nc;*.nc1;*.nc0)");
  EXPECT_EQ(e[0].patterns, (std::vector<std::string>{"*.NC", "*.NC1", "*.NC0"}));
  EXPECT_EQ(e[2].name, "形状(*.nc2)");
  EXPECT_EQ(e[2].patterns, (std::vector<std::string>{"*.nc2"}));
  EXPECT_EQ(e[3].patterns, (std::vector<std::string>{"*.a", "*.b"}));
  EXPECT_EQ(e[5].patterns.size(), 6u);
  EXPECT_EQ(e[6].name, "拡張子無し    ");
  EXPECT_TRUE(e[6].patterns.empty());
}

// A trailing dot counts as an extension.
TEST(FileFilter, NoExtension) {
  EXPECT_TRUE(config::hasNoExtension("O1234"));
  EXPECT_FALSE(config::hasNoExtension("a.nc"));
  EXPECT_FALSE(config::hasNoExtension("a."));
}

// Indexes 1 to 7 are valid, and 0, 8 and -1 give nullopt. At start, indexes 1 and 5 give
// lower-case "nc", while a type change gives "NC". User entries return their masks unchanged, and
// index 7 gives an empty extension.
TEST(DefaultExtension, ByFilterIndex) {
  TOptionValues o;
  o.User1Mask = "*.nc2";
  o.User2Mask = "*.abc";
  struct Case {
    int index;
    std::optional<std::string> atStart, onChange;
  } cases[] = {
      {1, "nc", "NC"},         {2, "txt", "TXT"},       {3, "*.nc2", "*.nc2"},  {4, "*.abc", "*.abc"},
      {5, "nc", "NC"},         {6, "MIN", "MIN"},       {7, "", ""},            {0, std::nullopt, std::nullopt},
      {8, std::nullopt, std::nullopt}, {-1, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config::defaultExtAtStart(c.index, o), c.atStart) << c.index;
    EXPECT_EQ(config::defaultExtOnTypeChange(c.index, o), c.onChange) << c.index;
  }
}

// Takes the text after the last dot of the first pattern only, so "*.a;*.b" gives "a". A pattern
// of wildcards alone gives empty.
TEST(DefaultExtension, PlainSuffix) {
  struct Case {
    const char* ext;
    const char* suffix;
  } cases[] = {{"nc", "nc"}, {"NC", "NC"}, {"", ""},       {"*.nc2", "nc2"},
               {"*.*", ""},  {"*a.b", "b"}, {"*.a;*.b", "a"}, {"*", ""}};
  for (const Case& c : cases) EXPECT_EQ(config::plainSuffix(c.ext), c.suffix) << c.ext;
}

// A bare suffix gains "*." in front, a leading dot gains '*', and other text without '*' gains a
// leading '*' ("a.b" becomes "*a.b"). Masks holding '*' stay, except "*" alone, which becomes
// "*.*".
TEST(UserTypes, MaskRule) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"nc2", "*.nc2"}, {".nc2", "*.nc2"}, {"a.b", "*a.b"}, {"*.nc2", "*.nc2"}, {"x*.y", "x*.y"}, {"*", "*.*"}};
  for (const Case& c : cases) EXPECT_EQ(config::applyMaskRule(c.in), c.out) << c.in;
}

// An empty name becomes the default name for its slot, and an empty mask becomes "*.*".
TEST(UserTypes, ChangeReplacesEmptyFieldsAndAppliesTheMaskRule) {
  config::UserTypes t = config::normaliseUserTypes({"", "", "", "nc2"});
  EXPECT_EQ(t.Name1, "ﾕｰｻﾞ定義1");
  EXPECT_EQ(t.Mask1, "*.*");
  EXPECT_EQ(t.Name2, "ﾕｰｻﾞ定義2");
  EXPECT_EQ(t.Mask2, "*.nc2");
  t = config::normaliseUserTypes({"A", "*.abc", "B", ".x"});
  EXPECT_EQ(t.Mask1, "*.abc");
  EXPECT_EQ(t.Mask2, "*.x");

  TOptionValues o;
  config::storeUserTypes(config::normaliseUserTypes({"形状", "", "B", "b"}), o);
  EXPECT_NE(config::buildFileFilter(o).find("|形状(*.*)|*.*|"), std::string::npos);
  EXPECT_EQ(o.User2Mask, "*.b");
}

// Control characters and NUL are not refused; only the eight listed characters are checked as
// refused.
TEST(UserTypes, RefusedMaskCharacters) {
  for (char32_t c : {U'/', U':', U',', U';', U'?', U'<', U'>', U'|'}) EXPECT_TRUE(config::isRefusedMaskChar(c));
  for (char32_t c : {U'*', U'.', U'a', U'0', U'\b', U'\r', U'拡', U'\0'}) EXPECT_FALSE(config::isRefusedMaskChar(c));
}

}  // namespace

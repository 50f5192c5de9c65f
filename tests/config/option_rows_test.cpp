/*
 * Checks config::optionRows, the 22-row table the option form is built from, through three
 * functions: optionRowKey gives a row's padded caption, optionRowValues reads the rows' fields out
 * of a TOptionValues as strings in row order, and applyOptionRowValues writes such a vector back.
 * Key widths are counted in CP932 bytes, so a half-width katakana counts one byte and a kanji two.
 */
#include "config/option_rows.h"

#include <gtest/gtest.h>

#include "util/cp932.h"

namespace {

// Row 0 worked through: its caption is 22 CP932 bytes, 31 blanks bring it to byte 53, and "(Y/N)"
// fills bytes 53 to 57, giving 58.
TEST(OptionRows, KeysAreFiftyEightBytesWithTheSwitchMarkAtByte53) {
  const auto& rows = config::optionRows();
  ASSERT_EQ(rows.size(), 22u);
  for (const config::OptionRow& r : rows) {
    const std::string key = cp932::toCp932(config::optionRowKey(r));
    SCOPED_TRACE(r.caption);
    EXPECT_EQ(key.size(), 58u);
    EXPECT_EQ(key.rfind(cp932::toCp932(r.caption), 0), 0u);
    if (r.isSwitch) {
      EXPECT_EQ(key.substr(53), "(Y/N)");
    } else {
      // A free-text row has only blanks after its caption, up to the full 58 bytes.
      EXPECT_EQ(key.find_first_not_of(' ', cp932::toCp932(r.caption).size()), std::string::npos);
    }
  }
  EXPECT_FALSE(rows[3].isSwitch);
  EXPECT_FALSE(rows[4].isSwitch);
  EXPECT_EQ(config::optionRowKey(rows[0]),
            "(共通)ﾒｰﾄﾙ表示(N:ﾊﾞｲﾄ)" + std::string(31, ' ') + "(Y/N)");
}

TEST(OptionRows, EachRowEditsItsOwnOption) {
  const auto& rows = config::optionRows();
  // No option is edited by two rows.
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = i + 1; j < rows.size(); ++j) EXPECT_NE(rows[i].member, rows[j].member) << i << " " << j;
  EXPECT_EQ(rows[0].member, &TOptionValues::ShowMetres);
  EXPECT_EQ(rows[3].member, &TOptionValues::ExcludedPort1);
  EXPECT_EQ(rows[4].member, &TOptionValues::ExcludedPort2);
  EXPECT_EQ(rows[7].member, &TOptionValues::PowerOff);
  EXPECT_EQ(rows[12].member, &TOptionValues::SelectSend);
  EXPECT_EQ(rows[17].member, &TOptionValues::FDecimalItem);
  EXPECT_EQ(rows[21].member, &TOptionValues::TitleFileNameOnly);
}

// FilterIndex and StepSend are set away from their defaults so that an apply which reset them
// would be caught.
TEST(OptionRows, ValuesRoundTripExactlyAndLeaveTheRestAlone) {
  TOptionValues o;
  o.ExcludedPort1 = "com3";
  o.TitleFileNameOnly = "Y";
  o.Dc3Is93 = "";  // neither Y nor N: kept as it is
  o.FilterIndex = 5;
  o.StepSend = true;
  std::vector<std::string> values = config::optionRowValues(o);
  ASSERT_EQ(values.size(), 22u);
  EXPECT_EQ(values[3], "com3");
  EXPECT_EQ(values[5], "");
  EXPECT_EQ(values[21], "Y");
  values[0] = "Y";
  values[4] = "/dev/ttyUSB0";
  TOptionValues applied = o;
  config::applyOptionRowValues(applied, values);
  EXPECT_EQ(applied.ShowMetres, "Y");
  EXPECT_EQ(applied.ExcludedPort2, "/dev/ttyUSB0");
  EXPECT_EQ(applied.Dc3Is93, "");
  EXPECT_EQ(applied.FilterIndex, 5);
  EXPECT_TRUE(applied.StepSend);
  EXPECT_EQ(config::optionRowValues(applied), values);
}

}  // namespace

// The plausibility rule of the corner geometry: the two measured axes within
// 5 % of each other unless the file states them apart, each within 10 % of
// the file's resolution when it has one.
#include "target/corner_plausibility.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CornerPlausibility, AxesAgreeWithEachOtherAndTheFile) {
  struct Case {
    double horz, vert, stored_horz, stored_vert;
    const char* reason;  // "" when the geometry holds
  };
  const char kApart[] =
      "Corner points give 842 x 297 ppi, more than 5 % apart; check the corners and the direction "
      "(H/V)";
  const Case cases[] = {
      {500, 500, 500, 500, ""},
      {500, 524, 0, 0, ""},    // 4.8 % apart
      {524, 500, 0, 0, ""},
      {842, 297, 0, 0, kApart},
      {842, 297, 500, 500, kApart},  // the first finding is named
      {500, 526, 0, 0,
       "Corner points give 500 x 526 ppi, more than 5 % apart; check the corners and the "
       "direction (H/V)"},
      {549, 549, 500, 500, ""},
      {551, 551, 500, 500,
       "Corner points give 551 x 551 ppi, more than 10 % off the file's 500 ppi; check the "
       "corners and the direction (H/V)"},
      {449, 449, 0, 500,
       "Corner points give 449 x 449 ppi, more than 10 % off the file's 500 ppi; check the "
       "corners and the direction (H/V)"},
      // Each axis is compared with the file's resolution along it.
      {500, 510, 520, 470, ""},
      {500, 510, 500, 460,
       "Corner points give 500 x 510 ppi, more than 10 % off the file's 460 ppi; check the "
       "corners and the direction (H/V)"},
      // A file stating unequal resolutions holds each axis to its own.
      {1200, 2400, 1200, 2400, ""},
      {1150, 2600, 1200, 2400, ""},
      {2400, 1200, 2400, 1200, ""},
      {1200, 2700, 1200, 2400,
       "Corner points give 1200 x 2700 ppi, more than 10 % off the file's 2400 ppi; check the "
       "corners and the direction (H/V)"},
      {1200, 2400, 1200, 1200,
       "Corner points give 1200 x 2400 ppi, more than 5 % apart; check the corners and the "
       "direction (H/V)"},
      {1200, 2400, 0, 2400,
       "Corner points give 1200 x 2400 ppi, more than 5 % apart; check the corners and the "
       "direction (H/V)"},
      {0, 500, 0, 0,
       "Corner points give no resolution a scan can have; check the corners and the direction "
       "(H/V)"},
      {NAN, NAN, 500, 500,
       "Corner points give no resolution a scan can have; check the corners and the direction "
       "(H/V)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horz << " x " << c.vert << " stored " << c.stored_horz
                                    << " x " << c.stored_vert);
    const CornerVerdict v = judge_corner_geometry(c.horz, c.vert, c.stored_horz, c.stored_vert);
    EXPECT_EQ(v.holds, *c.reason == '\0');
    EXPECT_EQ(v.reason, c.reason);
    EXPECT_LE(v.reason.size() + 1, 131u) << "fits a problem line with its newline";
  }
}

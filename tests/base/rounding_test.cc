// Rounding to whole pixels: halves upward, out-of-range and undefined values
// clamped instead of converted.
#include "base/rounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

TEST(Nint, HalvesGoUpAndExtremesStayDefined) {
  struct Case {
    double value;
    int want;
  };
  for (const Case& c : {Case{2.5, 3}, Case{-2.5, -2}, Case{3.5, 4}, Case{-3.5, -3}, Case{3.4999, 3},
                        Case{-0.5, 0}, Case{-0.50001, -1}, Case{0.49999, 0}, Case{7.0, 7},
                        Case{1e12, INT_MAX}, Case{-1e12, INT_MIN}, Case{NAN, INT_MIN}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(NINT(c.value), c.want);
  }
}

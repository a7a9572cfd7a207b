// Rounding to whole pixels: halves upward, out-of-range and undefined values
// clamped instead of converted.
#include "base/rounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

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

TEST(Nint, AgreesWithTheFloorAndCeilingRuleEverywhere) {
  // The rule written with the library's floor and ceiling, clamped to int.
  auto reference = [](double v) {
    if (std::isnan(v)) return INT_MIN;
    const double f = std::floor(v), r = (v - f < 0.5) ? f : std::ceil(v);
    return r >= (double)INT_MAX ? INT_MAX : r <= (double)INT_MIN ? INT_MIN : (int)r;
  };
  std::vector<double> values = {
      0.0,           -0.0,          0.49999999999999994, -0.49999999999999994,
      2147483646.5,  2147483646.49, 2147483647.0,        -2147483648.0,
      -2147483647.5, -2147483648.5, 4503599627370495.5,  INFINITY,
      -INFINITY};
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> near(-5000, 5000), far(-3e9, 3e9);
  for (int i = 0; i < 20000; i++) {
    values.push_back(near(random));
    values.push_back(far(random));
    values.push_back(std::nearbyint(near(random)) + 0.5);  // exact halves
    values.push_back(std::nextafter(std::nearbyint(near(random)) + 0.5, 0.0));
  }
  for (double v : values) {
    SCOPED_TRACE(v);
    ASSERT_EQ(NINT(v), reference(v));
  }
}

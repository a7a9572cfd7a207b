// Rounding to whole pixels: halves upward, out-of-range and undefined values
// clamped instead of converted.
#include "base/rounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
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

TEST(NintAfter, AgreesWithNintAlongForwardScans) {
  // Forward scans of many step sizes, from starts on and near halves, near the int
  // range's ends and outside it, and with no value at all.
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> start_of(-100, 100), step_of(0.001, 2.5);
  std::vector<double> starts = {-2147483649.0, -2147483648.0, -2147483647.7, 2147483645.6,
                                2147483647.0,  3e9,           -0.5,          0.49999999999999994};
  for (int i = 0; i < 2000; i++) starts.push_back(start_of(random));
  for (int i = 0; i < 500; i++) starts.push_back(std::nearbyint(start_of(random)) - 0.5);
  int scan = 0;
  for (const double start : starts) {
    // Every third scan steps by a quarter, landing on the halves exactly.
    const double step = scan++ % 3 == 0 ? 0.25 : step_of(random);
    SCOPED_TRACE(std::to_string(start) + " by " + std::to_string(step));
    int previous = NINT(start);
    for (double v = start; v < start + 40; v += step) {
      previous = NINT_after(v, previous);
      ASSERT_EQ(previous, NINT(v)) << v;
    }
  }
  EXPECT_EQ(NINT_after(NAN, INT_MIN), INT_MIN);
}

// Brent's line minimiser on functions of known minimum.
#include "device_mtf/line_search.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LineMinimum, FindsTheMinimumWithinTheTolerance) {
  struct Case {
    const char* name;
    double (*f)(double);
    // `want` is where the minimum lies, worked out by hand: for the steep wall the slope 8 exp(8x)
    // - 16 vanishes at x = ln 2 / 8, about 0.087.
    double lo, hi, start, want;
  };
  const Case cases[] = {
      {"parabola", [](double x) { return (x - 0.3) * (x - 0.3); }, -1, 1, 0, 0.3},
      {"cosine", [](double x) { return -std::cos(x - 2); }, 0.5, 3.5, 3.4, 2},
      {"steep wall", [](double x) { return std::exp(8 * x) - 16 * x; }, -1, 1, -1,
       std::log(2.0) / 8},
      {"minimum at the bound", [](double x) { return x; }, 0, 1, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineMinimum m = line_minimum(c.f, c.lo, c.hi, c.start, 1e-6);
    EXPECT_NEAR(m.x, c.want, 3e-6);
    EXPECT_DOUBLE_EQ(m.fx, c.f(m.x));
  }
}

TEST(LineMinimum, ParabolicStepsConvergeInFewEvaluations) {
  const LineMinimum m =
      line_minimum([](double x) { return 1 + (x - 0.2) * (x - 0.2); }, -1, 1, 0, 1e-4);
  EXPECT_NEAR(m.x, 0.2, 2e-4);
  // Golden section alone narrows a bracket by 0.618 a step, so from width 2 to 1e-4 takes about 21
  // steps; 12 evaluations are only enough with parabolic ones.
  EXPECT_LE(m.evaluations, 12);
}

}  // namespace

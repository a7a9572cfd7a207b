// The coefficient tables: specification limits at sample frequencies against
// values worked out by hand from the published coefficients.
#include <gtest/gtest.h>

#include "target/limit_curve.h"

namespace {

constexpr double kNone = 99999.9999;

TEST(SpecLimits, PolynomialAndExponentialLimitsAtSampleFrequencies) {
  struct Case {
    short bar;
    int res;
    char spec;
    double f, low, high;
  };
  const Case cases[] = {
      // sine, 500 ppi: Appendix F set (also used without a specification) and PIV set
      {0, 500, 1, 5, 0.51265736875, 1.05},
      {0, 500, 0, 5, 0.51265736875, 1.05},
      {0, 500, 2, 5, 0.42145325, 1.12},  // PIV c4 is 0: the sum stops at c3
      {0, 500, 1, 0.9998, 0.9050157141693009, 1.05},
      // sine, 1000 ppi: exp(-0.07799797 f) * 1.000121
      {0, 1000, 1, 10.5, 0.44093505042927233, 1.05},
      {0, 1000, 2, 20, 0.21017003039539853, 1.12},
      // bar targets
      {1, 500, 1, 4, 0.71296768, 1.05},  // c3 is 0: quadratic
      {1, 500, 2, 2, 0.8221027024, 1.12},
      {1, 1000, 1, 12, 0.4969156864, 1.05},
      {1, 1000, 2, 12, 0, 1.12},  // c0 is 0: no polynomial at all
      // outside the frequency range of the specifications
      {0, 500, 1, 0.5, -kNone, kNone},
      {0, 500, 1, 0.99979, -kNone, kNone},
      {0, 500, 1, 10.5, -kNone, kNone},
      {1, 500, 2, 10.01, -kNone, kNone},
      {0, 1000, 1, 20.0001, -kNone, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bar ? "bar" : "sine") + " " + std::to_string(c.res) + " spec " +
                 std::to_string(c.spec) + " f " + std::to_string(c.f));
    double low = 0, high = 0;
    spec_limits_at(c.f, c.bar, c.res, c.spec == 2, &low, &high);
    EXPECT_NEAR(low, c.low, 1e-12);
    EXPECT_EQ(high, c.high);
  }
}

}  // namespace

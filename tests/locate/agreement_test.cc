// The order agreement of predicted and seen values: its sorted sums against
// the sum over every pair, ties on either side included, and its
// indifference to the curve that turns prediction into gray.
#include "locate/agreement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The definition, pair by pair.
double order_agreement_by_pairs(const std::vector<double>& want, const std::vector<double>& seen) {
  double num = 0, den = 0;
  for (size_t i = 0; i < want.size(); ++i)
    for (size_t j = i + 1; j < want.size(); ++j) {
      const double dw = want[i] - want[j], ds = seen[i] - seen[j];
      den += std::fabs(dw);
      num += ds > 0 ? dw : ds < 0 ? -dw : 0;
    }
  return den > 0 ? num / den : -1;
}

TEST(OrderAgreement, EqualsTheSumOverEveryPair) {
  // Many places predicted alike (paper), seen values with ties among
  // them and across the predicted levels, and some out of order.
  const std::vector<double> want = {0, 0, 0, 0, 0.5, 0.5, 1, 1, 0.25, 0.75, 0, 0.5};
  const std::vector<double> seen = {0.1, 0.1, 0, 0.3, 0.3, 0.6, 0.9, 0.6, 0.1, 0.4, 0.2, 0.1};
  EXPECT_NEAR(order_agreement(want, seen), order_agreement_by_pairs(want, seen), 1e-12);
  EXPECT_LT(order_agreement(want, seen), 1);
  EXPECT_GT(order_agreement(want, seen), 0);
}

TEST(OrderAgreement, OnlyTheOrderOfTheSeenValuesCounts) {
  const std::vector<double> want = {0, 0, 0, 0.2, 0.5, 0.5, 0.9, 1};
  std::vector<double> steep, reversed, flat(want.size(), 3);
  for (double w : want) {
    steep.push_back(1 / (1 + std::exp(-12 * (w - 0.5))));
    reversed.push_back(-w);
  }
  EXPECT_NEAR(order_agreement(want, steep), 1, 1e-12);
  EXPECT_NEAR(order_agreement(want, reversed), -1, 1e-12);
  EXPECT_EQ(order_agreement(want, flat), 0);
  EXPECT_EQ(order_agreement(flat, steep), -1);
}

}  // namespace

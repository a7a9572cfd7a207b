// How well values seen in a scan follow the values a target model predicts
// for the same places: the measures both target searches rank their
// hypotheses by.
#pragma once

#include <vector>

// Ranks of the values, ties sharing their mean rank.
std::vector<double> ranks(const std::vector<double>& v);

// Pearson correlation of a and b (of equal size); -1 when either is constant.
double correlation(const std::vector<double>& a, const std::vector<double>& b);

// Agreement in order only: over every pair of places, the predicted
// difference want[i] - want[j] counted with the sign of the seen difference
// (none for a tie), divided by the sum of the predicted differences' sizes.
// 1 when the seen values rise wherever the predicted ones do, whatever
// monotone curve turns one into the other; pairs predicted alike count for
// nothing, pairs predicted far apart for most. -1 when want is constant.
double order_agreement(const std::vector<double>& want, const std::vector<double>& seen);

// How well values seen in a scan follow the values a target model predicts
// for the same places: the measures both target searches rank their
// hypotheses by.
#pragma once

#include <vector>

// Ranks of the values, ties sharing their mean rank.
std::vector<double> ranks(const std::vector<double>& v);

// Pearson correlation of a and b (of equal size); -1 when either is constant.
double correlation(const std::vector<double>& a, const std::vector<double>& b);

// Correlation, ranks and order agreement of predicted and seen values.
#include "locate/agreement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The positions of v sorted by value.
std::vector<size_t> sorted_order(const std::vector<double>& v) {
  std::vector<size_t> order(v.size());
  for (size_t i = 0; i < v.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
  return order;
}

}  // namespace

std::vector<double> ranks(const std::vector<double>& v) {
  const std::vector<size_t> order = sorted_order(v);
  std::vector<double> r(v.size());
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) ++j;
    for (size_t k = i; k <= j; ++k) r[order[k]] = (i + j) / 2.0;
    i = j + 1;
  }
  return r;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = a.size();
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i] / n, mb += b[i] / n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) * (a[i] - ma);
    sbb += (b[i] - mb) * (b[i] - mb);
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : -1;
}

double order_agreement(const std::vector<double>& want, const std::vector<double>& seen) {
  // Both sums in one sort each: taken in rising order of a key, every place
  // forms a pair with each one before it whose key is strictly lower, and
  // the pairs' sum of want[k] - want[i] is their count times want[k] less
  // the sum of their want.
  auto pair_sum = [&want](const std::vector<double>& key) {
    const std::vector<size_t> order = sorted_order(key);
    double sum = 0, below_sum = 0;
    size_t below = 0;
    for (size_t i = 0; i < order.size();) {
      size_t j = i;
      while (j < order.size() && key[order[j]] == key[order[i]]) ++j;
      for (size_t k = i; k < j; ++k) sum += below * want[order[k]] - below_sum;
      for (size_t k = i; k < j; ++k) below_sum += want[order[k]];
      below = j;
      i = j;
    }
    return sum;
  };
  const double spread = pair_sum(want);
  return spread > 0 ? pair_sum(seen) / spread : -1;
}

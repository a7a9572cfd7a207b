// The fast segment spectrum against the plain DFT sum, on random profiles of
// even and odd, short and long segments.
#include "sine/segment_dft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

TEST(SegmentSpectrum, MatchesThePlainSum) {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> gray(-1, 65535 * 4);
  for (int n : {1, 2, 3, 4, 5, 6, 39, 40, 252, 257, 1022, 1023, 2048, 2500, 3969}) {
    SCOPED_TRACE(n);
    std::vector<int> x(n);
    for (int& v : x) v = gray(random);
    std::vector<double> fast;
    segment_spectrum(x.data(), n, &fast);
    ASSERT_EQ(fast.size(), (size_t)(n - n / 2 + 1));

    double mean = 0;
    for (int v : x) mean += v;
    mean /= n;
    for (int k = 1; k <= n - n / 2; k++) {
      double a = 0, b = 0;
      for (int j = 0; j < n; j++) {
        a += (x[j] - mean) * std::cos(2 * M_PI * k * j / n);
        b += (x[j] - mean) * std::sin(2 * M_PI * k * j / n);
      }
      const double plain = std::sqrt(a * a + b * b);
      ASSERT_NEAR(fast[k], plain, 1e-9 * plain) << "bin " << k;
    }
  }
}

}  // namespace

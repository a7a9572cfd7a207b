// The sinusoid fit, through its row and its column sums, against a plain
// least-squares solution built pixel by pixel, on synthetic areas of known
// parameters.
#include "device_mtf/sine_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// A skewed parallelogram of rows with a gap in one row, filled by a
// function of (col, row); the spans as the fit receives them.
struct Area {
  struct Span {
    int row, col;
    std::vector<float> v;
  };
  std::vector<Span> spans;
  // The column bounds start inverted so that the first span replaces both. The origin of the phase
  // lies near the middle of the area and off the pixel grid, so a fit that drops the fraction
  // disagrees with the direct solution.
  AreaFrame frame{1000, -1000, 50.3, 29.6};
  AreaMoments moments;

  explicit Area(const std::function<double(int, int)>& value) {
    // Integer division shifts the rows by one column every four rows: row 10 covers columns 7 to
    // 91 and row 49 columns 17 to 101, 85 pixels each.
    for (int row = 10; row < 50; row++) {
      Span s{row, 5 + row / 4, {}};
      for (int col = s.col; col < 90 + row / 4; col++) {
        if (row == 20 && col > 40 && col < 45) {
          // At column 41 the span so far is stored and a new one begins at 45; columns 42 to 44
          // are merely skipped. Row 20 thus gives two spans, columns 10 to 40 and 45 to 94.
          if (col == 41) spans.push_back(s), s = Span{row, 45, {}};
          continue;
        }
        s.v.push_back((float)value(col, row));
      }
      spans.push_back(s);
    }
    for (const Span& s : spans) {
      frame.col_lo = std::min(frame.col_lo, s.col);
      frame.col_hi = std::max(frame.col_hi, s.col + (int)s.v.size() - 1);
      moments.add_span(s.v.data(), (int)s.v.size());
    }
  }
  // The column wave number is fixed when the sums are built and the row wave number only enters at
  // the fit; by_columns has the two the other way round and calls finish() between the last span
  // and the fit.
  SineFit by_rows(double kc, double kr) const {
    RowSums sums(frame, kc);
    for (const Span& s : spans) sums.add_span(s.row, s.col, (int)s.v.size(), s.v.data());
    return sums.fit(kr, moments);
  }
  SineFit by_columns(double kc, double kr) const {
    ColumnSums sums(frame, kr);
    for (const Span& s : spans) sums.add_span(s.row, s.col, (int)s.v.size(), s.v.data());
    sums.finish();
    return sums.fit(kc, moments);
  }
};

// The normal equations summed directly over every pixel, solved by
// Gaussian elimination: a, b, c and the residual sum of squares.
void direct_fit(const Area& a, double kc, double kr, double out[4]) {
  auto phase = [&](int col, int row) {
    return kc * (col - a.frame.col0) + kr * (row - a.frame.row0);
  };
  // The fourth column of `m` holds the right-hand side. Elimination goes without pivoting, which
  // holds for waves whose sine, cosine and constant are independent over the area.
  double m[3][4] = {};
  for (const Area::Span& s : a.spans)
    for (size_t j = 0; j < s.v.size(); j++) {
      const double p = phase(s.col + (int)j, s.row);
      const double x[3] = {1, std::sin(p), std::cos(p)};
      for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) m[r][c] += x[r] * x[c];
        m[r][3] += x[r] * s.v[j];
      }
    }
  for (int p = 0; p < 3; p++)
    for (int r = p + 1; r < 3; r++) {
      const double q = m[r][p] / m[p][p];
      for (int c = p; c < 4; c++) m[r][c] -= q * m[p][c];
    }
  for (int r = 2; r >= 0; r--) {
    out[r] = m[r][3];
    for (int c = r + 1; c < 3; c++) out[r] -= m[r][c] * out[c];
    out[r] /= m[r][r];
  }
  double rss = 0;
  for (const Area::Span& s : a.spans)
    for (size_t j = 0; j < s.v.size(); j++) {
      const double p = phase(s.col + (int)j, s.row);
      const double e = s.v[j] - out[0] - out[1] * std::sin(p) - out[2] * std::cos(p);
      rss += e * e;
    }
  out[3] = rss;
}

TEST(SineFit, RecoversTheSinusoidOfAnArea) {
  const double kc = 0.9, kr = -0.05;
  const Area a([&](int col, int row) { return 0.5 + 0.2 * std::sin(kc * col + kr * row + 0.7); });
  ASSERT_EQ(a.moments.n, 40u * 85 - 4);
  for (const SineFit& fit : {a.by_rows(kc, kr), a.by_columns(kc, kr)}) {
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.a, 0.5, 1e-6);
    // b and c depend on the phase at the frame's origin, while the sinusoid was made from column
    // 0, so only the amplitude is compared.
    EXPECT_NEAR(std::hypot(fit.b, fit.c), 0.2, 1e-6);
    EXPECT_LT(fit.rss, 1e-9);
  }
}

TEST(SineFit, AgreesWithTheDirectSolutionOnNoisyPixelsAtOtherWaves) {
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 0.02);
  const Area a([&](int col, int row) {
    return 0.4 + 0.1 * std::cos(0.31 * col + 0.02 * row) + noise(random);
  });
  struct Wave {
    double kc, kr;
  };
  // The true wave, a close one and one near the Nyquist limit of pi radians per pixel; off the
  // true wave only the direct solution can say what is right.
  for (const Wave w : {Wave{0.31, 0.02}, Wave{0.3, 0.05}, Wave{2.9, -0.4}}) {
    SCOPED_TRACE(w.kc);
    double want[4];
    direct_fit(a, w.kc, w.kr, want);
    for (const SineFit& fit : {a.by_rows(w.kc, w.kr), a.by_columns(w.kc, w.kr)}) {
      ASSERT_TRUE(fit.ok);
      EXPECT_NEAR(fit.a, want[0], 1e-9);
      EXPECT_NEAR(fit.b, want[1], 1e-9);
      EXPECT_NEAR(fit.c, want[2], 1e-9);
      EXPECT_NEAR(fit.rss, want[3], 1e-7 * want[3]);
    }
  }
}

TEST(SineFit, ConstantPhaseOrTooFewPixelsCannotBeFitted) {
  const Area a([](int, int) { return 0.5; });
  // With both wave numbers zero the sine is 0 and the cosine 1 at each pixel, so the cosine
  // repeats the constant and the equations have no unique solution.
  EXPECT_FALSE(a.by_rows(0, 0).ok);
  EXPECT_FALSE(a.by_columns(0, 0).ok);
  AreaMoments two;
  const float v[2] = {0.1f, 0.2f};
  two.add_span(v, 2);
  RowSums sums(AreaFrame{0, 1, 0, 0}, 1);
  sums.add_span(0, 0, 2, v);
  // Two pixels cannot determine the three unknowns a, b and c.
  EXPECT_FALSE(sums.fit(0, two).ok);
}

}  // namespace

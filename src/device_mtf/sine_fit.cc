// The fit's sums are complex exponentials of a phase that is a sum of a
// column term and a row term: with E(col) = exp(i kc col) and R(row) =
// exp(i kr row), the sum of value x exp(i phase) over the area is the sum
// over spans of R(row) times the span's dot product with E, or the sum over
// columns of E(col) times the column's dot product with R. Holding one
// factor fixed and keeping the partial sums along the other makes every
// further fit along the free wave number cost one pass over rows (or
// columns) instead of one over pixels. The normal matrix needs only the
// sums of exp(i phase) and exp(2 i phase), kept the same way.
#include "device_mtf/sine_fit.h"

#include <cmath>

namespace {

struct Complex {
  double re = 0, im = 0;
};
Complex times(Complex x, Complex y) {
  return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re};
}
Complex unit(double angle) { return {std::cos(angle), std::sin(angle)}; }
void add(Complex& sum, Complex x) { sum.re += x.re, sum.im += x.im; }

// Inverse of the symmetric 3 x 3 matrix m by cofactors; false when it is
// singular relative to its own scale.
bool invert3(const double m[3][3], double inv[3][3]) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  const double scale = m[0][0] * m[1][1] * m[2][2];
  if (!(std::fabs(det) > 1e-12 * std::fabs(scale))) return false;
  inv[0][0] = c00 / det;
  inv[0][1] = inv[1][0] = c01 / det;
  inv[0][2] = inv[2][0] = c02 / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = inv[2][1] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return true;
}

// Solves the normal equations from the sums over the area of value
// exp(i phase) (z), exp(i phase) (s1) and exp(2 i phase) (s2), with
// sin = Im, cos = Re, sin^2 = (1 - cos 2x) / 2, cos^2 = (1 + cos 2x) / 2 and
// sin cos = sin 2x / 2.
SineFit solve(const AreaMoments& am, Complex z, Complex s1, Complex s2) {
  SineFit fit;
  if (am.n < 3) return fit;
  const double n = (double)am.n;
  const double m[3][3] = {{n, s1.im, s1.re},
                          {s1.im, 0.5 * (n - s2.re), 0.5 * s2.im},
                          {s1.re, 0.5 * s2.im, 0.5 * (n + s2.re)}};
  if (!invert3(m, fit.inverse)) return fit;
  const double rhs[3] = {am.sum, z.im, z.re};
  double beta[3];
  for (int i = 0; i < 3; i++)
    beta[i] = fit.inverse[i][0] * rhs[0] + fit.inverse[i][1] * rhs[1] + fit.inverse[i][2] * rhs[2];
  fit.a = beta[0], fit.b = beta[1], fit.c = beta[2];
  fit.rss = std::fmax(0.0, am.sum_sq - (beta[0] * rhs[0] + beta[1] * rhs[1] + beta[2] * rhs[2]));
  fit.ok = true;
  return fit;
}

// exp(i k (j - origin)) for j = first, first + 1, ..., by repeated rotation:
// the rounding error grows by about 1e-16 per step.
class Rotor {
 public:
  Rotor(double k, double first, double origin) : e_(unit(k * (first - origin))), step_(unit(k)) {}
  Complex next() {
    const Complex e = e_;
    e_ = times(e_, step_);
    return e;
  }

 private:
  Complex e_, step_;
};

}  // namespace

void AreaMoments::add_span(const float* v, int count) {
  // Four interleaved partial sums each, so the additions do not wait on each other.
  double s[4] = {}, q[4] = {};
  int j = 0;
  for (; j + 3 < count; j += 4)
    for (int k = 0; k < 4; k++) {
      const double x = v[j + k];
      s[k] += x, q[k] += x * x;
    }
  for (; j < count; j++) s[0] += v[j], q[0] += (double)v[j] * v[j];
  n += (size_t)count;
  sum += (s[0] + s[2]) + (s[1] + s[3]);
  sum_sq += (q[0] + q[2]) + (q[1] + q[3]);
}

RowSums::RowSums(const AreaFrame& frame, double kc) : frame_(frame) {
  const int width = frame.col_hi - frame.col_lo + 1;
  if (width <= 0) return;
  er_.resize(width), ei_.resize(width);
  p1re_.assign(width + 1, 0), p1im_.assign(width + 1, 0);
  p2re_.assign(width + 1, 0), p2im_.assign(width + 1, 0);
  Rotor e(kc, frame.col_lo, frame.col0);
  for (int j = 0; j < width; j++) {
    const Complex x = e.next(), x2 = times(x, x);
    er_[j] = x.re, ei_[j] = x.im;
    p1re_[j + 1] = p1re_[j] + x.re, p1im_[j + 1] = p1im_[j] + x.im;
    p2re_[j + 1] = p2re_[j] + x2.re, p2im_[j + 1] = p2im_[j] + x2.im;
  }
}

void RowSums::add_span(int row, int col, int count, const float* v) {
  const int j0 = col - frame_.col_lo, j1 = j0 + count;
  const double* er = &er_[j0];
  const double* ei = &ei_[j0];
  // Four interleaved partial sums each, so the additions do not wait on each other.
  double r[4] = {}, i[4] = {};
  int j = 0;
  for (; j + 3 < count; j += 4)
    for (int k = 0; k < 4; k++) {
      r[k] += v[j + k] * er[j + k];
      i[k] += v[j + k] * ei[j + k];
    }
  for (; j < count; j++) {
    r[0] += v[j] * er[j];
    i[0] += v[j] * ei[j];
  }
  const double r0 = r[0] + r[2], r1 = r[1] + r[3], i0 = i[0] + i[2], i1 = i[1] + i[3];
  spans_.push_back(Span{row, r0 + r1, i0 + i1, p1re_[j1] - p1re_[j0], p1im_[j1] - p1im_[j0],
                        p2re_[j1] - p2re_[j0], p2im_[j1] - p2im_[j0]});
}

SineFit RowSums::fit(double kr, const AreaMoments& m) const {
  Complex z, s1, s2;
  if (!spans_.empty()) {
    Rotor rotor(kr, spans_[0].row, frame_.row0);
    int row = spans_[0].row;
    Complex r = rotor.next();
    for (const Span& s : spans_) {
      for (; row < s.row; row++) r = rotor.next();
      add(z, times(r, {s.d_re, s.d_im}));
      add(s1, times(r, {s.e1_re, s.e1_im}));
      add(s2, times(times(r, r), {s.e2_re, s.e2_im}));
    }
  }
  return solve(m, z, s1, s2);
}

ColumnSums::ColumnSums(const AreaFrame& frame, double kr) : frame_(frame), kr_(kr) {
  const int width = frame.col_hi - frame.col_lo + 1;
  if (width <= 0) return;
  c_re_.assign(width, 0), c_im_.assign(width, 0);
  g1_re_.assign(width + 1, 0), g1_im_.assign(width + 1, 0);
  g2_re_.assign(width + 1, 0), g2_im_.assign(width + 1, 0);
}

void ColumnSums::add_span(int row, int col, int count, const float* v) {
  if (!started_ || row != row_) {
    const Complex r = unit(kr_ * (row - frame_.row0));
    r_re_ = r.re, r_im_ = r.im, row_ = row, started_ = true;
  }
  const double re = r_re_, im = r_im_;
  const int j0 = col - frame_.col_lo, j1 = j0 + count;
  double* __restrict c_re = &c_re_[j0];
  double* __restrict c_im = &c_im_[j0];
  for (int j = 0; j < count; j++) {
    c_re[j] += v[j] * re;
    c_im[j] += v[j] * im;
  }
  // R and R^2 are constant along a span: they are added where it starts and
  // taken off where it ends, and finish() sums them along the columns.
  const Complex r2 = times({re, im}, {re, im});
  g1_re_[j0] += re, g1_im_[j0] += im, g1_re_[j1] -= re, g1_im_[j1] -= im;
  g2_re_[j0] += r2.re, g2_im_[j0] += r2.im, g2_re_[j1] -= r2.re, g2_im_[j1] -= r2.im;
}

void ColumnSums::finish() {
  for (size_t j = 1; j < c_re_.size(); j++) {
    g1_re_[j] += g1_re_[j - 1], g1_im_[j] += g1_im_[j - 1];
    g2_re_[j] += g2_re_[j - 1], g2_im_[j] += g2_im_[j - 1];
  }
}

SineFit ColumnSums::fit(double kc, const AreaMoments& m) const {
  Complex z, s1, s2;
  Rotor rotor(kc, frame_.col_lo, frame_.col0);
  for (size_t j = 0; j < c_re_.size(); j++) {
    const Complex e = rotor.next();
    add(z, times(e, {c_re_[j], c_im_[j]}));
    add(s1, times(e, {g1_re_[j], g1_im_[j]}));
    add(s2, times(times(e, e), {g2_re_[j], g2_im_[j]}));
  }
  return solve(m, z, s1, s2);
}

// Least-squares fits of affine maps: the normal equations of each output
// coordinate form one 3 x 3 system, solved by Cramer's rule.
#include "locate/affine.h"

#include <cmath>
#include <vector>

#include "base/units.h"

// Each fit_plane call takes four determinants here, one of the normal matrix and one per
// coefficient; fit_affine makes two such calls, while invert and plausible_resolution work on a
// finished map.
static double det3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool fit_plane(const double (*u)[2], const double* v, int n, double c[3]) {
  double m[3][3] = {{0}}, rhs[3] = {0};
  for (int i = 0; i < n; ++i) {
    const double w[3] = {1, u[i][0], u[i][1]};
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) m[r][k] += w[r] * w[k];
      rhs[r] += w[r] * v[i];
    }
  }
  // The negated test below also refuses NaN, and for n = 0 compares 0 > 0, so c stays unwritten on
  // failure.
  const double d = det3(m);
  // Relative to the scale of the matrix: coordinates reach thousands.
  if (!(std::fabs(d) > 1e-12 * std::fabs(m[0][0] * m[1][1] * m[2][2]))) return false;
  for (int col = 0; col < 3; ++col) {
    double t[3][3];
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) t[r][k] = k == col ? rhs[r] : m[r][k];
    c[col] = det3(t) / d;
  }
  return true;
}

bool fit_affine(const double (*mm)[2], const double (*px)[2], int n, Affine* out) {
  std::vector<double> col(n), row(n);
  for (int i = 0; i < n; ++i) col[i] = px[i][0], row[i] = px[i][1];
  // Both fits build the same matrix from mm, so they pass or fail together and never leave out
  // half written.
  return fit_plane(mm, col.data(), n, out->a) && fit_plane(mm, row.data(), n, out->a + 3);
}

bool invert(const Affine& T, Affine* inverse) {
  const double d = T.det();
  if (!(std::fabs(d) > 0)) return false;
  const double* a = T.a;
  double* b = inverse->a;
  // inverse must not be T itself: a is still read after b is written.
  b[1] = a[5] / d;
  b[2] = -a[2] / d;
  b[4] = -a[4] / d;
  b[5] = a[1] / d;
  // The offsets need the linear part above; they send scan point (a[0], a[3]) back to (0, 0).
  b[0] = -(b[1] * a[0] + b[2] * a[3]);
  b[3] = -(b[4] * a[0] + b[5] * a[3]);
  return true;
}

bool plausible_resolution(const Affine& T) {
  const double slack = 1.15;
  // Column lengths ignore rotation: a[1] = 3, a[4] = 4 gives 5 px/mm, or 127 ppi.
  const double ph = std::hypot(T.a[1], T.a[4]) * kMmPerInch,
               pv = std::hypot(T.a[2], T.a[5]) * kMmPerInch;
  return ph >= 100 && pv >= 100 && ph <= 10000 && pv <= 10000 && ph <= 2 * slack * pv &&
         pv <= 2 * slack * ph;
}

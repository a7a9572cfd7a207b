// Least-squares fit of an affine map: the normal equations of the two
// output coordinates share one 3 x 3 matrix, solved by Cramer's rule.
#include "locate/affine.h"

#include <cmath>

static double det3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

bool fit_affine(const double (*mm)[2], const double (*px)[2], int n, Affine* out) {
  double m[3][3] = {{0}}, rhs[2][3] = {{0}};
  for (int i = 0; i < n; ++i) {
    const double u[3] = {1, mm[i][0], mm[i][1]};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += u[r] * u[c];
      rhs[0][r] += u[r] * px[i][0];
      rhs[1][r] += u[r] * px[i][1];
    }
  }
  const double d = det3(m);
  if (!(std::fabs(d) > 1e-12)) return false;
  for (int k = 0; k < 2; ++k)
    for (int col = 0; col < 3; ++col) {
      double t[3][3];
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t[r][c] = c == col ? rhs[k][r] : m[r][c];
      out->a[3 * k + col] = det3(t) / d;
    }
  return true;
}

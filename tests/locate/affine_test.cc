// The affine fit recovers a known map from its points and refuses points on
// one line.
#include "locate/affine.h"

#include <gtest/gtest.h>

TEST(Affine, FitRecoversTheMapAndItsInverseStep) {
  Affine want;
  const double a[6] = {12.5, 19.6, -1.2, -7.25, 1.1, 22.3};
  for (int i = 0; i < 6; ++i) want.a[i] = a[i];
  // The corners of a rectangle mapped without noise, so the fit must return the coefficients to
  // within rounding.
  double mm[4][2] = {{0, 0}, {70, 0}, {70, 44}, {0, 44}}, px[4][2];
  for (int k = 0; k < 4; ++k) want.apply(mm[k][0], mm[k][1], &px[k][0], &px[k][1]);
  Affine got;
  ASSERT_TRUE(fit_affine(mm, px, 4, &got));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got.a[i], a[i], 1e-9) << i;
  double dx, dy, c, r;
  got.inverse_step(3, -2, &dx, &dy);
  got.apply(dx, dy, &c, &r);
  // inverse_step turns a pixel difference into a millimetre difference, while apply adds the
  // constant terms a[0] and a[3]; they are subtracted to compare steps.
  EXPECT_NEAR(c - got.a[0], 3, 1e-9);
  EXPECT_NEAR(r - got.a[3], -2, 1e-9);
}

TEST(Affine, PointsOnOneLineLeaveItUndetermined) {
  // With x equal to y at each point, their coefficients cannot be told apart.
  const double mm[3][2] = {{0, 0}, {1, 1}, {2, 2}}, px[3][2] = {{0, 0}, {5, 5}, {9, 9}};
  Affine got;
  EXPECT_FALSE(fit_affine(mm, px, 3, &got));
}

// Affine maps from target millimetres to scan pixels, and their fit to
// corresponding points.
#pragma once

struct Affine {
  // col = a[0] + a[1] x + a[2] y; row = a[3] + a[4] x + a[5] y.
  double a[6] = {0, 1, 0, 0, 0, 1};
  void apply(double x, double y, double* col, double* row) const {
    *col = a[0] + a[1] * x + a[2] * y;
    *row = a[3] + a[4] * x + a[5] * y;
  }
  double det() const { return a[1] * a[5] - a[2] * a[4]; }
  // The target-frame step (mm) of one pixel along the scan's columns (dc = 1)
  // or rows (dr = 1).
  void inverse_step(double dc, double dr, double* dx, double* dy) const {
    const double d = det();
    *dx = (a[5] * dc - a[2] * dr) / d;
    *dy = (-a[4] * dc + a[1] * dr) / d;
  }
};

// Least-squares affine map taking mm[i] to px[i] (n >= 3 points, not on one
// line). False when the points leave it undetermined.
bool fit_affine(const double (*mm)[2], const double (*px)[2], int n, Affine* out);

// Least-squares coefficients c of v = c[0] + c[1] u[i][0] + c[2] u[i][1]
// (n >= 3 points, not on one line). False when they leave it undetermined.
bool fit_plane(const double (*u)[2], const double* v, int n, double c[3]);

// The inverse map (scan pixels to target mm). False for a singular map.
bool invert(const Affine& T, Affine* inverse);

// Whether T's resolutions along the target's two axes are ones a scan may
// have: 100 to 10000 ppi each, within 1:2 of each other (and a little
// beyond, for the error of a coarse hypothesis).
bool plausible_resolution(const Affine& T);

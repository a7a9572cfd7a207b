// Target geometry: skew, resolution, orientation code, outer corners, the
// completeness check and the per-patch image frequency and specification
// limits.
#pragma once

#include <climits>
#include <cmath>

typedef struct tiff TIFF;

// Rounds to the nearest int, halves upward (2.5 -> 3, -2.5 -> -2).
// Inline: the peak search rounds every probe position with it.
// Out-of-range and undefined coordinates land far outside every image
// instead of invoking an undefined conversion.
inline int NINT(double value) {
  if (std::isnan(value)) return INT_MIN;
  const double f = std::floor(value);
  const double r = (value - f < 0.5) ? f : std::ceil(value);
  if (r >= (double)INT_MAX) return INT_MAX;
  if (r <= (double)INT_MIN) return INT_MIN;
  return (int)r;
}

// Signed angle from vector a to vector b, radians.
double angle_between_vectors(double ax, double ay, double bx, double by);

// Sets rs.g_ppi_horz, rs.g_ppi_vert and rs.g_target_res from the corners.
void approx_ppi(short direction);

// Sets the three skew fields from the corner points, then calls approx_ppi.
void compute_skew_angles(short direction);

// Recomputes skews, resolutions and rs.g_target_res from the corner points and
// the corner patches for the given orientation code.
void compute_correct_skews(short orientation);

// Computes the four outer target corners (scan frame).
void internal_to_external_corners(short orientation);

// Sets up the geometry of the run (refining corners with option b, deciding
// the orientation) and returns the orientation code. data_filename is used
// only in the quit message; tif is null for PGM and raw scans.
short initialize(const char* data_filename, unsigned white, TIFF* tif);

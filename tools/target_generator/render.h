// Renders a target design into an upright scan: the reflectance blurred by a
// Gaussian point-spread function and integrated over every scan pixel.
#pragma once

#include <vector>

#include "target_generator/layout.h"

// Where the target lies in the upright scan: a target point (x, y) in mm is
// turned by the skew (positive turns clockwise on the screen) and sampled at
// the horizontal and vertical resolution, with the target's upper-left outer
// corner at scan position (ox, oy). Pixel (c, r) has its centre at (c, r).
struct Placement {
  double ox = 0, oy = 0;  // scan pixels
  double ppi_h = 500, ppi_v = 500;
  double skew_rad = 0;
};

// Scan position (column, row) of target point (x, y) mm.
void target_to_scan(const Placement& p, double x, double y, double& col, double& row);
// Target point (x, y) mm at scan position (col, row).
void scan_to_target(const Placement& p, double col, double row, double& x, double& y);

struct ReflectanceImage {
  int width = 0, height = 0;
  std::vector<float> value;  // row-major, reflectance 0..1
  float at(int col, int row) const { return value[static_cast<size_t>(row) * width + col]; }
};

// sigma_mm = 0 renders the unblurred target. Pixels whose footprint lies well
// inside one patch (or on bare paper) are integrated analytically; pixels
// near an edge are averaged over supersample x supersample points of the
// blurred reflectance.
ReflectanceImage render_target(const TargetDesign& t, const Placement& p, int width, int height,
                               double sigma_mm, int supersample);

// Attenuation of a sine of frequency f (cycles/mm) by the Gaussian PSF.
double gaussian_mtf(double sigma_mm, double f);

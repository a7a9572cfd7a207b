// Surroundings of a target: every element is painted in scan millimetres
// (upright scan, ppi of the placement), each pixel tested against the
// target's rectangle grown by the clearance.
#include "target_generator/surround.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "base/units.h"

namespace {

const float kLid = 0.02f;   // scanner lid: nearly black
const float kInk = 0.04f;   // label and ruler print
const float kDust = 0.10f;  // dust specks

// 5 x 7 dot glyphs of the digits, one row per entry, high bit at the left.
const unsigned char kDigits[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},      {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2},     {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},       {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12}};

class Painter {
 public:
  Painter(ReflectanceImage& img, const TargetDesign& t, const Placement& p)
      : img_(img), t_(t), p_(p), px_mm_(p.ppi_h / kMmPerInch), py_mm_(p.ppi_v / kMmPerInch) {}

  // Fills the upright rectangle [x0, x1] x [y0, y1] (scan mm) with value v.
  void rect(double x0, double y0, double x1, double y1, float v) {
    const int c0 = std::max(0, (int)std::ceil(x0 * px_mm_ - 0.5)),
              c1 = std::min(img_.width - 1, (int)std::floor(x1 * px_mm_ - 0.5));
    const int r0 = std::max(0, (int)std::ceil(y0 * py_mm_ - 0.5)),
              r1 = std::min(img_.height - 1, (int)std::floor(y1 * py_mm_ - 0.5));
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) put(c, r, v);
  }

  // A disc of radius rad (mm) at (x, y) scan mm.
  void disc(double x, double y, double rad, float v) {
    for (int r = std::max(0, (int)((y - rad) * py_mm_)); r <= std::min(img_.height - 1, (int)((y + rad) * py_mm_) + 1); ++r)
      for (int c = std::max(0, (int)((x - rad) * px_mm_)); c <= std::min(img_.width - 1, (int)((x + rad) * px_mm_) + 1); ++c)
        if (std::hypot(c / px_mm_ - x, r / py_mm_ - y) <= rad) put(c, r, v);
  }

  double width_mm() const { return img_.width / px_mm_; }
  double height_mm() const { return img_.height / py_mm_; }

 private:
  void put(int c, int r, float v) {
    double x, y;
    scan_to_target(p_, c, r, x, y);
    const double m = kSurroundClearanceMm;
    if (x > -m && y > -m && x < t_.width + m && y < t_.height + m) return;
    img_.value[(size_t)r * img_.width + c] = v;
  }

  ReflectanceImage& img_;
  const TargetDesign& t_;
  const Placement& p_;
  double px_mm_, py_mm_;
};

}  // namespace

void draw_surround(ReflectanceImage& img, const TargetDesign& t, const Placement& p, uint64_t seed) {
  Painter paint(img, t, p);
  const double W = paint.width_mm(), H = paint.height_mm();
  // The target's upright bounding box in scan mm.
  double bx0 = 1e30, by0 = 1e30, bx1 = -1e30, by1 = -1e30;
  for (double x : {0.0, t.width})
    for (double y : {0.0, t.height}) {
      double c, r;
      target_to_scan(p, x, y, c, r);
      bx0 = std::min(bx0, c / (p.ppi_h / kMmPerInch)),
      bx1 = std::max(bx1, c / (p.ppi_h / kMmPerInch));
      by0 = std::min(by0, r / (p.ppi_v / kMmPerInch)),
      by1 = std::max(by1, r / (p.ppi_v / kMmPerInch));
    }
  // Lid along the right and bottom edges.
  paint.rect(W - 2.5, 0, W, H, kLid);
  paint.rect(0, H - 2.5, W, H, kLid);
  // Label above the target: a serial number in 0.45 mm dots.
  const char* label = "2026 1218 0042";
  const double dot = 0.45;
  for (int i = 0; label[i]; ++i) {
    if (label[i] == ' ') continue;
    const unsigned char* g = kDigits[label[i] - '0'];
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g[row] & (16 >> col)) {
          const double x = bx0 + i * 6 * dot + col * dot, y = by0 - 3.5 - 7 * dot + row * dot;
          paint.rect(x, y, x + dot, y + dot, kInk);
        }
  }
  // Ruler below the target: a base line and millimetre ticks.
  const double ry = by1 + 3.5;
  paint.rect(bx0, ry, bx1, ry + 0.3, kInk);
  for (int mm = 0; bx0 + mm <= bx1; ++mm) {
    const double len = mm % 10 == 0 ? 3.5 : mm % 5 == 0 ? 2.5 : 1.5;
    paint.rect(bx0 + mm, ry + 0.3, bx0 + mm + 0.15, ry + 0.3 + len, kInk);
  }
  // Dust: specks of 0.05 to 0.3 mm radius anywhere off the target.
  std::mt19937_64 rng(seed ^ 0x5eed5u);
  std::uniform_real_distribution<double> ux(0, W), uy(0, H), ur(0.05, 0.3);
  for (int i = 0; i < 40; ++i) {
    const double x = ux(rng), y = uy(rng), rad = ur(rng);
    paint.disc(x, y, rad, kDust);
  }
  // Fall-off: 4 % at the corners, quadratic in the distance from the centre.
  const double cx = (img.width - 1) / 2.0, cy = (img.height - 1) / 2.0;
  const double far2 = cx * cx + cy * cy;
  for (int r = 0; r < img.height; ++r)
    for (int c = 0; c < img.width; ++c) {
      const double d2 = ((c - cx) * (c - cx) + (r - cy) * (r - cy)) / far2;
      img.value[(size_t)r * img.width + c] *= (float)(1 - 0.04 * d2);
    }
}

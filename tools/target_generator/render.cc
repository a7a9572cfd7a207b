// Rendering of a target design. The blurred reflectance of a rectangle of
// uniform reflectance is separable in target coordinates: the product of two
// differences of the normal distribution function. A sine patch adds its
// cosine, attenuated by the Gaussian's transfer function; near a patch edge
// that product form is an approximation, deep inside it is exact.
#include "target_generator/render.h"

#include <algorithm>
#include <cmath>

#include "base/units.h"

namespace {

const double kReach = 6.0;  // Gaussian reach in sigmas: 1 - Phi(6) < 1e-9

// Normal distribution function, tabulated on [-8, 8] in steps of 1/512 and
// interpolated linearly (error below 2e-7).
class PhiTable {
 public:
  PhiTable() : v_(16 * kSteps + 1) {
    for (size_t i = 0; i < v_.size(); ++i)
      v_[i] = 0.5 * std::erfc(-(i / double(kSteps) - 8.0) / std::sqrt(2.0));
  }
  double operator()(double t) const {
    if (t <= -8.0) return 0.0;
    if (t >= 8.0) return 1.0;
    double u = (t + 8.0) * kSteps;
    size_t i = static_cast<size_t>(u);
    double f = u - i;
    return v_[i] + f * (v_[i + 1] - v_[i]);
  }

 private:
  static const int kSteps = 512;
  std::vector<double> v_;
};

const PhiTable& phi() {
  static const PhiTable table;
  return table;
}

// Fraction of an interval [a, b) seen at x through a Gaussian of sigma s.
double edge(double x, double a, double b, double s) {
  if (s <= 0) return (x >= a && x < b) ? 1.0 : 0.0;
  if (x < a - kReach * s || x > b + kReach * s) return 0.0;
  return phi()((x - a) / s) - phi()((x - b) / s);
}

double sinc(double t) { return std::fabs(t) < 1e-9 ? 1.0 : std::sin(t) / t; }

struct Shape {
  const Patch* p;
  double g;  // Gaussian attenuation at the patch frequency
};

struct Renderer {
  const TargetDesign& t;
  double sigma;
  double hx, hy;      // half extent of a pixel footprint in target mm
  double dxdc, dxdr;  // change of target x per scan column and per scan row
  std::vector<Shape> shapes;
  double cell = 1.0, gx0, gy0;  // lookup grid over the target, mm
  int gw, gh;
  std::vector<std::vector<int>> cells;

  // Reflectance change that one patch adds to the paper at (x, y).
  double contribution(const Shape& sh, double x, double y) const {
    const Patch& p = *sh.p;
    double ey = edge(y, p.y, p.y + p.h, sigma);
    if (ey == 0.0) return 0.0;
    switch (p.kind) {
      case PatchKind::corner:
      case PatchKind::density:
        return (p.reflectance - t.paper) * edge(x, p.x, p.x + p.w, sigma) * ey;
      case PatchKind::sine: {
        double ex = edge(x, p.x, p.x + p.w, sigma);
        if (ex == 0.0) return 0.0;
        double wave = p.mean * p.modulation * sh.g * std::cos(2 * kPi * p.frequency * (x - p.x));
        return (p.mean - t.paper + wave) * ex * ey;
      }
      case PatchKind::bar: {
        const double period = 1.0 / p.frequency, reach = kReach * sigma + period;
        int j0 = std::max(0, static_cast<int>(std::floor((x - p.x - reach) / period)));
        int j1 = std::min(p.bars - 1, static_cast<int>(std::ceil((x - p.x + reach) / period)));
        double sum = 0;
        for (int j = j0; j <= j1; ++j) {
          double a = p.x + j * period;
          sum += edge(x, a, a + 0.5 * period, sigma);
        }
        return (p.reflectance - t.paper) * sum * ey;
      }
    }
    return 0.0;
  }

  bool touches(const Shape& sh, double x, double y) const {
    const Patch& p = *sh.p;
    double rx = hx + kReach * sigma, ry = hy + kReach * sigma;
    return x > p.x - rx && x < p.x + p.w + rx && y > p.y - ry && y < p.y + p.h + ry;
  }

  // Pixel value when the whole footprint, widened by the Gaussian's reach,
  // lies inside one sine patch or on one flat part of a patch; returns false
  // when the pixel needs supersampling.
  bool interior_value(const Shape& sh, double x, double y, double& value) const {
    const Patch& p = *sh.p;
    double rx = hx + kReach * sigma, ry = hy + kReach * sigma;
    if (x - rx < p.x || x + rx > p.x + p.w || y - ry < p.y || y + ry > p.y + p.h) return false;
    switch (p.kind) {
      case PatchKind::corner:
      case PatchKind::density:
        value = p.reflectance;
        return true;
      case PatchKind::sine: {
        // A cosine integrated over the pixel parallelogram: the product of
        // the two sincs of its sides along the wave.
        double f = p.frequency;
        double aperture = sinc(kPi * f * dxdc) * sinc(kPi * f * dxdr);
        value = p.mean * (1.0 + p.modulation * sh.g * aperture * std::cos(2 * kPi * f * (x - p.x)));
        return true;
      }
      case PatchKind::bar: {
        double period = 1.0 / p.frequency;
        double u = (x - p.x) / period;
        double phase = (u - std::floor(u)) * period;  // mm into the current period
        double half = 0.5 * period;
        if (phase >= rx && half - phase >= rx) {
          value = p.reflectance;
          return true;
        }
        if (phase - half >= rx && period - phase >= rx) {
          value = t.paper;
          return true;
        }
        return false;
      }
    }
    return false;
  }

  const std::vector<int>* candidates(double x, double y) const {
    int i = static_cast<int>(std::floor((x - gx0) / cell));
    int j = static_cast<int>(std::floor((y - gy0) / cell));
    if (i < 0 || j < 0 || i >= gw || j >= gh) return nullptr;
    return &cells[static_cast<size_t>(j) * gw + i];
  }

  Renderer(const TargetDesign& design, const Placement& pl, double sigma_mm)
      : t(design), sigma(sigma_mm) {
    const double ah = pl.ppi_h / kMmPerInch, av = pl.ppi_v / kMmPerInch;
    const double s = std::sin(pl.skew_rad), k = std::cos(pl.skew_rad);
    dxdc = k / ah;
    dxdr = s / av;
    hx = 0.5 * (std::fabs(k) / ah + std::fabs(s) / av);
    hy = 0.5 * (std::fabs(s) / ah + std::fabs(k) / av);
    for (const Patch& p : t.patches) shapes.push_back({&p, gaussian_mtf(sigma, p.frequency)});
    for (const Patch& p : t.frame) shapes.push_back({&p, 1.0});
    double margin = hx + hy + kReach * sigma + cell;
    gx0 = -margin;
    gy0 = -margin;
    gw = static_cast<int>(std::ceil((t.width + 2 * margin) / cell)) + 1;
    gh = static_cast<int>(std::ceil((t.height + 2 * margin) / cell)) + 1;
    cells.assign(static_cast<size_t>(gw) * gh, {});
    double rx = hx + kReach * sigma, ry = hy + kReach * sigma;
    for (size_t n = 0; n < shapes.size(); ++n) {
      const Patch& p = *shapes[n].p;
      int i0 = std::max(0, static_cast<int>(std::floor((p.x - rx - gx0) / cell)));
      int i1 = std::min(gw - 1, static_cast<int>(std::floor((p.x + p.w + rx - gx0) / cell)));
      int j0 = std::max(0, static_cast<int>(std::floor((p.y - ry - gy0) / cell)));
      int j1 = std::min(gh - 1, static_cast<int>(std::floor((p.y + p.h + ry - gy0) / cell)));
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) cells[static_cast<size_t>(j) * gw + i].push_back(int(n));
    }
  }
};

}  // namespace

double gaussian_mtf(double sigma_mm, double f) {
  return std::exp(-2.0 * kPi * kPi * sigma_mm * sigma_mm * f * f);
}

void target_to_scan(const Placement& p, double x, double y, double& col, double& row) {
  const double s = std::sin(p.skew_rad), k = std::cos(p.skew_rad);
  col = p.ox + p.ppi_h / kMmPerInch * (k * x - s * y);
  row = p.oy + p.ppi_v / kMmPerInch * (s * x + k * y);
}

void scan_to_target(const Placement& p, double col, double row, double& x, double& y) {
  const double s = std::sin(p.skew_rad), k = std::cos(p.skew_rad);
  double du = (col - p.ox) / (p.ppi_h / kMmPerInch), dv = (row - p.oy) / (p.ppi_v / kMmPerInch);
  x = k * du + s * dv;
  y = -s * du + k * dv;
}

ReflectanceImage render_target(const TargetDesign& t, const Placement& pl, int width, int height,
                               double sigma_mm, int supersample) {
  Renderer rd(t, pl, sigma_mm);
  ReflectanceImage img;
  img.width = width;
  img.height = height;
  img.value.assign(static_cast<size_t>(width) * height, static_cast<float>(t.paper));
  const int ss = std::max(1, supersample);
  std::vector<int> touching;
  // Target coordinates change by a constant step from pixel to pixel.
  double x00, y00, x10, y10, x01, y01;
  scan_to_target(pl, 0, 0, x00, y00);
  scan_to_target(pl, 1, 0, x10, y10);
  scan_to_target(pl, 0, 1, x01, y01);
  const double xc = x10 - x00, yc = y10 - y00, xr = x01 - x00, yr = y01 - y00;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const double x = x00 + c * xc + r * xr, y = y00 + c * yc + r * yr;
      const std::vector<int>* cand = rd.candidates(x, y);
      if (!cand || cand->empty()) continue;
      touching.clear();
      for (int n : *cand)
        if (rd.touches(rd.shapes[n], x, y)) touching.push_back(n);
      if (touching.empty()) continue;
      double v;
      if (touching.size() == 1 && rd.interior_value(rd.shapes[touching[0]], x, y, v)) {
        img.value[static_cast<size_t>(r) * width + c] = static_cast<float>(v);
        continue;
      }
      double sum = 0;
      for (int i = 0; i < ss; ++i) {
        for (int j = 0; j < ss; ++j) {
          const double dc = (j + 0.5) / ss - 0.5, dr = (i + 0.5) / ss - 0.5;
          const double sx = x + dc * xc + dr * xr, sy = y + dc * yc + dr * yr;
          double val = t.paper;
          for (int n : touching) val += rd.contribution(rd.shapes[n], sx, sy);
          sum += val;
        }
      }
      img.value[static_cast<size_t>(r) * width + c] = static_cast<float>(sum / (ss * ss));
    }
  }
  return img;
}

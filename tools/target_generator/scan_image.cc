// Tone curves, noise and quantisation of the rendered reflectance, and the
// lossless turns of the finished scan.
#include "target_generator/scan_image.h"

#include <cmath>
#include <cstdlib>
#include <random>

#include "base/units.h"

double ToneCurve::gray_fraction(double r) const {
  // Clamping before the switch keeps a value slightly below 0 from reaching pow as a negative
  // base; it becomes black instead.
  r = std::min(1.0, std::max(0.0, r));
  switch (kind) {
    case ToneKind::linear:
      return r;
    case ToneKind::gamma:
      return std::pow(r, 1.0 / param);
    case ToneKind::scurve: {
      // Logistic in optical density around density 0.9, rescaled so that
      // reflectance 1 is full scale and reflectance 0 is black.
      auto logistic = [this](double d) { return 1.0 / (1.0 + std::exp(param * (d - 0.9))); };
      // With param 3, top is 1 / (1 + exp(-2.7)), about 0.937. Density 0.9, a reflectance of about
      // 0.126, then gives 0.5 / 0.937, about 0.53.
      double top = logistic(0.0);
      if (r <= 0) return 0.0;
      return logistic(-std::log10(r)) / top;
    }
    case ToneKind::srgb:
      return r <= 0.0031308 ? 12.92 * r : 1.055 * std::pow(r, 1 / 2.4) - 0.055;
  }
  return r;
}

double ToneCurve::reflectance(double v) const {
  v = std::min(1.0, std::max(0.0, v));
  switch (kind) {
    case ToneKind::linear:
      return v;
    case ToneKind::gamma:
      return std::pow(v, param);
    case ToneKind::scurve: {
      if (v <= 0) return 0.0;
      double top = 1.0 / (1.0 + std::exp(param * (0.0 - 0.9)));
      // v * top undoes the rescaling, after which 1 / l - 1 equals exp(param * (d - 0.9)) and can
      // be solved for d. The cap just below 1 keeps the logarithm finite when a steep curve makes
      // top round to 1.
      double l = std::min(v * top, 1.0 - 1e-15);
      double d = 0.9 + std::log(1.0 / l - 1.0) / param;
      return std::pow(10.0, -d);
    }
    case ToneKind::srgb:
      return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  }
  return v;
}

bool ToneCurve::parse(const std::string& text) {
  std::string name = text, arg;
  size_t colon = text.find(':');
  if (colon != std::string::npos) {
    name = text.substr(0, colon);
    arg = text.substr(colon + 1);
  }
  double value = 0;
  if (!arg.empty()) {
    char* end = nullptr;
    value = std::strtod(arg.c_str(), &end);
    // The whole argument must be one number, and the negated comparison turns down NaN along with
    // zero and negatives.
    if (*end != '\0' || !(value > 0)) return false;
  }
  if (name == "linear" && arg.empty()) {
    kind = ToneKind::linear;
  } else if (name == "srgb" && arg.empty()) {
    kind = ToneKind::srgb;
  } else if (name == "gamma") {
    kind = ToneKind::gamma;
    param = arg.empty() ? 2.2 : value;
  } else if (name == "s") {
    kind = ToneKind::scurve;
    param = arg.empty() ? 3.0 : value;
  } else {
    return false;
  }
  return true;
}

ScanImage quantise(const ReflectanceImage& r, const ToneCurve& tone, int bits,
                   double noise_fraction, uint64_t seed) {
  ScanImage out;
  out.width = r.width;
  out.height = r.height;
  out.bits = bits;
  out.value.resize(r.value.size());
  const double full = out.max_value();
  std::mt19937_64 gen(seed);
  // Box-Muller on the raw generator output, so that the noise of a seed is
  // the same with every standard library.
  auto uniform = [&gen]() { return (static_cast<double>(gen() >> 11) + 0.5) / 9007199254740992.0; };
  // Each pair of uniforms yields two normals, the second kept in spare for the next call. The half
  // step added in uniform keeps u above 0, so its logarithm stays finite.
  double spare = 0;
  bool have_spare = false;
  auto normal = [&]() {
    if (have_spare) {
      have_spare = false;
      return spare;
    }
    double u = uniform(), v = uniform();
    double m = std::sqrt(-2.0 * std::log(u));
    spare = m * std::sin(2 * kPi * v);
    have_spare = true;
    return m * std::cos(2 * kPi * v);
  };
  for (size_t i = 0; i < r.value.size(); ++i) {
    double g = tone.gray_fraction(r.value[i]) * full;
    if (noise_fraction > 0) g += noise_fraction * full * normal();
    // Rounds to nearest, then clamps so that noise cannot wrap around in the 16-bit cast. A linear
    // 0.5 at 8 bits is 127.5 and is stored as 128.
    g = std::floor(g + 0.5);
    out.value[i] = static_cast<uint16_t>(std::min(full, std::max(0.0, g)));
  }
  return out;
}

ReflectanceImage reflectance_seen(const ScanImage& scan, const ToneCurve& tone) {
  ReflectanceImage r;
  r.width = scan.width;
  r.height = scan.height;
  r.value.resize(scan.value.size());
  // One inverse per gray level instead of one per pixel.
  std::vector<float> table(static_cast<size_t>(scan.max_value()) + 1);
  for (size_t g = 0; g < table.size(); ++g)
    table[g] = static_cast<float>(tone.reflectance(static_cast<double>(g) / scan.max_value()));
  for (size_t i = 0; i < scan.value.size(); ++i) r.value[i] = table[scan.value[i]];
  return r;
}

ScanImage turn_clockwise(const ScanImage& in, int degrees) {
  if (degrees % 360 == 0) return in;
  // The copy brings along bits and a buffer of the right length, since a turn keeps the pixel
  // count. At 90 degrees a 3 x 2 scan becomes 2 x 3 and pixel (0, 0) moves to (1, 0).
  ScanImage out = in;
  const int w = in.width, h = in.height;
  const bool quarter = degrees == 90 || degrees == 270;
  out.width = quarter ? h : w;
  out.height = quarter ? w : h;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      int nc, nr;
      if (degrees == 90) {
        nc = h - 1 - r;
        nr = c;
      } else if (degrees == 180) {
        nc = w - 1 - c;
        nr = h - 1 - r;
      } else {
        nc = r;
        nr = w - 1 - c;
      }
      out.value[static_cast<size_t>(nr) * out.width + nc] = in.at(c, r);
    }
  }
  return out;
}

void invert_values(ScanImage& img) {
  const int m = img.max_value();
  for (uint16_t& v : img.value) v = static_cast<uint16_t>(m - v);
}

// Has to stay in step with the mapping in turn_clockwise; width and height are those before the
// turn. Angles other than the three tested, 0 included, leave the point unchanged.
void turn_point_clockwise(int degrees, int width, int height, double& col, double& row) {
  const double c = col, r = row;
  if (degrees == 90) {
    col = height - 1 - r;
    row = c;
  } else if (degrees == 180) {
    col = width - 1 - c;
    row = height - 1 - r;
  } else if (degrees == 270) {
    col = r;
    row = width - 1 - c;
  }
}

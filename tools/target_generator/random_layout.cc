// Random target layouts. The numbers come from splitmix64, whose output is
// fixed by its definition, so a seed names the same layout everywhere (the
// standard library's distributions may differ between its versions).
#include <algorithm>
#include <cmath>
#include <numeric>

#include "target_generator/layout.h"

namespace {

class Draw {
 public:
  explicit Draw(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  // Uniform in [0, 1).
  double unit() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (z >> 11) * 0x1.0p-53;
  }
  // Uniform in [a, b], in steps of `step`.
  double between(double a, double b, double step) {
    return a + step * std::floor(unit() * (std::floor((b - a) / step + 1e-9) + 1));
  }
  int whole(int a, int b) { return static_cast<int>(between(a, b, 1)); }
  bool chance(double p) { return unit() < p; }

 private:
  uint64_t state_;
};

}  // namespace

SineLayout random_sine_layout(uint64_t seed, size_t frequencies) {
  Draw d(seed);
  SineLayout L;
  // Drawn again until it fits: a few tries at most for any count of
  // frequencies the generator makes.
  for (;;) {
    L.width = d.between(64, 100, 1);
    L.height = d.between(44, 70, 1);
    L.corner = d.between(4, 8, 0.5);
    L.band = d.between(std::max(3.0, 0.6 * L.corner), L.corner, 0.5);
    L.clearance = d.between(1, 3, 0.5);
    L.densities = 2 * d.whole(4, 8);
    L.columns = d.chance(0.5);
    L.sine_rows = d.whole(1, 3);
    // The steps between the lightest and the darkest in a random order.
    L.order.resize(L.densities);
    std::iota(L.order.begin(), L.order.end(), 0);
    for (int i = L.densities - 2; i > 1; --i) std::swap(L.order[i], L.order[1 + d.whole(0, i - 1)]);
    if (layout_problem(L, frequencies).empty()) return L;
  }
}

BarLayout random_bar_layout(uint64_t seed) {
  Draw d(seed);
  BarLayout L;
  const double mode = d.unit();
  L.rows = mode < 1 / 3.0   ? BarLayout::Rows::one
           : mode < 2 / 3.0 ? BarLayout::Rows::two
                            : BarLayout::Rows::grid;
  L.margin = d.chance(0.5) ? 0 : d.between(1, 4, 0.5);
  if (L.margin >= 1.5 && d.chance(0.5)) L.frame = d.between(0.2, std::min(0.6, L.margin - 1), 0.1);
  L.gap = d.between(1.5, 4, 0.5);
  L.row_gap = d.between(2, 5, 0.5);
  const int kinds = d.whole(1, 4);  // distinct bar counts and heights, cycled
  for (int i = 0; i < kinds; ++i) {
    L.bars.push_back(d.whole(3, 12));
    L.heights.push_back(d.between(5, 12, 0.5));
  }
  const double low = d.unit();
  if (low < 1 / 3.0)
    L.below = {0.5};
  else if (low < 2 / 3.0)
    L.below = {0.25, 0.5};
  return L;
}

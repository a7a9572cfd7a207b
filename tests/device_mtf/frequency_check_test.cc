// The frequency a sine patch shows, found through the run's geometry, and
// the check of a whole table against the frequencies its data file states.
#include "device_mtf/frequency_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "image/target_frame.h"
#include "support/synthetic_run.h"

namespace {

// A working image of 16-bit sine waves along the target's width, one per
// patch, with unequal resolutions, a skew and noise; patch i covers target
// x 1..15 mm, y 1 + 6 i .. 5 + 6 i mm and holds a wave of frequency
// shown[i] (0: none, noise only).
class WaveImage {
 public:
  explicit WaveImage(const std::vector<double>& shown) : run_((unsigned)shown.size()) {
    rs.g_ppi_horz = 600, rs.g_ppi_vert = 640;
    rs.g_skew_avg = 1.5 * M_PI / 180;
    rs.g_test_pattern_xul = 30, rs.g_test_pattern_yul = 12;
    const int cols = 420, rows = 40 + (int)(6 * shown.size() / 25.4 * 640);
    run_.make_image(cols, rows, 16, 30000);
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 300);
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols; c++) {
        double x, y;
        working_to_target_mm(c, r, &x, &y);
        const int i = (int)std::floor((y - 1) / 6);
        const bool inside = i >= 0 && i < (int)shown.size() && y - 1 - 6 * i <= 4;
        const double wave = inside && shown[i] > 0 ? 12000 * std::sin(2 * M_PI * shown[i] * x) : 0;
        run_.set_pixel(c, r, (int)std::lround(30000 + wave + noise(random)));
      }
    for (unsigned i = 0; i < shown.size(); i++) {
      TargetPatch& p = run_.patch(i);
      p.kind = 0;
      const double x[4] = {1, 15, 1, 15}, y0 = 1 + 6.0 * i, y[4] = {y0, y0, y0 + 4, y0 + 4};
      for (int k = 0; k < 4; k++) p.area_x[k] = x[k], p.area_y[k] = y[k];
    }
  }
  TargetPatch& patch(unsigned i) { return run_.patch(i); }

 private:
  SyntheticRun run_;
};

TEST(ShownFrequency, FindsTheWaveWithinTheSearchedRange) {
  const std::vector<double> waves = {1, 3.3, 7.7, 0};
  WaveImage image(waves);
  for (unsigned i = 0; i < waves.size(); i++) {
    SCOPED_TRACE(waves[i]);
    const double stated = i == 0 ? 2 : waves[i] > 0 ? waves[i] * 1.2 : 5;
    const double shown = shown_frequency(image.patch(i), stated / 2.5, stated * 2.5);
    if (waves[i] == 0)
      EXPECT_EQ(shown, 0) << "noise alone shows no wave";
    else
      EXPECT_NEAR(shown / waves[i], 1, 0.002);
  }
  // Searched where it is not, the wave does not stand out.
  EXPECT_EQ(shown_frequency(image.patch(2), 1, 3), 0);
}

TEST(FrequencyMismatch, MostPatchesApartRefuseTheTable) {
  struct Case {
    const char* name;
    std::vector<double> stated;
    std::string want;
  };
  // Waves at 1, 2, 3, 4 and 5 cy/mm; the Nyquist frequency is 11.8.
  for (const Case& c : {
           Case{"right", {1, 2, 3, 4, 5}, ""},
           Case{"within 3 %", {1.02, 1.97, 3.05, 4, 5.1}, ""},
           Case{"one step up",
                {2, 3, 4, 5, 6},
                "5 of 5 patches more than 3 % off; the one stated at 2 cy/mm shows 1.00"},
           Case{"two of five off", {1, 2, 3, 4.4, 6}, ""},
           Case{"three of five off",
                {1, 2, 3.2, 4.4, 6},
                "3 of 5 patches more than 3 % off; the one stated at 6 cy/mm shows 5.00"},
       }) {
    SCOPED_TRACE(c.name);
    WaveImage image({1, 2, 3, 4, 5});
    for (unsigned i = 0; i < c.stated.size(); i++) image.patch(i).frequency = c.stated[i];
    EXPECT_EQ(sine_frequency_mismatch(), c.want);
  }
}

}  // namespace

// The JPEG rounding's share of a wave's amplitude error.
#include "device_mtf/lossy_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/units.h"

namespace {

// Radians per pixel of a wave at DCT basis index k (k / 16 cycles per pixel).
double wave(double k) { return 2 * kPi * k / 16; }

TEST(LossyError, CoefficientsBelowHalfAStepTakeTheWaveAway) {
  struct Case {
    const char* what;
    std::vector<int> coarse;  // indices 8 v + u of steps of 1000; the others 1
    double kc, kr, amplitude, least, most;  // change at least and at most, grays
  };
  for (const Case& c : {
           // Fine steps: the roundings average out over the phases.
           Case{"fine steps", {}, wave(3.5), 0, 100, 0, 0.05},
           Case{"fine steps, small wave", {}, wave(6.2), wave(0.3), 3, 0, 0.3},
           // The two basis functions around the wave dropped: what is left
           // of it may have been a wave of up to half a step's coefficient
           // (500 / 4 sqrt(2) = 88 grays), most of which went.
           Case{"coarse around the wave", {3, 4}, wave(3.5), 0, 2, 20, 90},
           Case{"coarse in the other orientation", {24, 32}, wave(3.5), 0, 2, 20, 90},
           Case{"coarse along the rows, wave down the columns", {3, 4}, 0, wave(3.5), 2, 20, 90},
           // Coarse steps elsewhere leave the wave.
           Case{"coarse elsewhere", {6, 7, 48, 56}, wave(2), 0, 2, 0, 0.3},
       }) {
    SCOPED_TRACE(c.what);
    std::vector<int> steps(64, 1);
    for (int i : c.coarse) steps[i] = 1000;
    set_lossy_steps(steps);
    const double change = lossy_amplitude_se(c.kc, c.kr, c.amplitude);
    EXPECT_GE(change, c.least);
    EXPECT_LE(change, c.most);
  }
  // A lossless scan, or steps that are no 8 x 8 table.
  set_lossy_steps({});
  EXPECT_EQ(lossy_amplitude_se(wave(3), 0, 2), 0);
  set_lossy_steps(std::vector<int>(63, 1000));
  EXPECT_EQ(lossy_amplitude_se(wave(3), 0, 2), 0);
}

}  // namespace

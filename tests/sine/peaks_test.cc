// The peak and valley search on single profiles, sample storage and growth,
// and the reduction of a patch's samples to peak and average modulation.
#include "sine/peaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/rounding.h"
#include "support/program_end.h"
#include "support/synthetic_run.h"
#include "tone/tone_types.h"

namespace {

// A profile buffer with -99 guards around samples 0..W, the sample arrays,
// and the straight-line curve r = g / 255.
class Profile : public testing::Test {
 protected:
  Profile() : run_(1) {
    rs.g_followcurve = 6;
    rs.g_slope = 255;
    rs.g_intercept = 0;
    rs.g_max_pixel_value = 255;
    allocate(64);
  }
  // The run frees the arrays at its end.
  void allocate(int capacity) {
    free(rs.g_modulation_array);
    free(rs.g_mod_peak_array);
    free(rs.g_mod_valley_array);
    rs.g_modulation_array = (double*)calloc(capacity, sizeof(double));
    rs.g_mod_peak_array = (unsigned short*)calloc(capacity, sizeof(unsigned short));
    rs.g_mod_valley_array = (unsigned short*)calloc(capacity, sizeof(unsigned short));
    rs.limit_g_mod_array_cnt = capacity;
    rs.g_mod_array_cnt = 0;
  }
  int* profile(const std::vector<int>& samples) {
    buffer_.assign(samples.size() + 128, -99);
    std::copy(samples.begin(), samples.end(), buffer_.begin() + 64);
    return buffer_.data() + 64;
  }
  std::vector<double> samples() const {
    return std::vector<double>(rs.g_modulation_array, rs.g_modulation_array + rs.g_mod_array_cnt);
  }
  SyntheticRun run_;
  std::vector<int> buffer_;
};

TEST_F(Profile, SearchReachAroundTheExpectedPeak) {
  struct Case {
    double period, first_peak;
    int lowest_mark, highest_mark;
  };
  // Period 10: reach 1.25 in steps just below 0.625, so the last candidate
  // 21.4999999 rounds to 21, not 22. Period 40: reach 3 in steps of 1.
  for (const Case& c : {Case{10, 20.25, 19, 21}, Case{10, 20.5, 19, 22}, Case{40, 100, 97, 103}}) {
    SCOPED_TRACE(c.period);
    std::vector<int> flat(140, 100);
    std::vector<unsigned char> marks(140, 128);
    FindPeaks(profile(flat), marks.data(), 0, 1, 0, 139, c.period, c.period / 2, c.first_peak);
    // Only the first expected peak is examined within these columns.
    for (int i = (int)c.first_peak - 6; i <= (int)c.first_peak + 6; i++) {
      SCOPED_TRACE(i);
      EXPECT_EQ(marks[i] == 0, i >= c.lowest_mark && i <= c.highest_mark);
    }
    // Valley probes half a period away are marked 255.
    EXPECT_EQ(marks[(int)lround(c.first_peak + c.period / 2)], 255);
    EXPECT_EQ(rs.g_mod_array_cnt, 0);  // a flat profile has no modulation
  }
}

TEST_F(Profile, EveryPeakGivesARightAndALeftSample) {
  // Period 8: peaks at 2, 10, 18 (200 + i), valleys at 6 and 14 (50, 60).
  std::vector<int> s(21, 120);
  s[2] = 200;
  s[10] = 201;
  s[18] = 202;
  s[6] = 50;
  s[14] = 60;
  FindPeaks(profile(s), nullptr, 0, 1, 0, 20, 8, 4, 2);
  // Peak 2 has only a right valley; peak 18 has only a left one (22 > W);
  // peak 10 gives its right sample first.
  const std::vector<double> want = {150.0 / 250, 141.0 / 261, 151.0 / 251, 142.0 / 262};
  const std::vector<double> got = samples();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
  EXPECT_EQ(rs.g_mod_peak_array[1], 201);
  EXPECT_EQ(rs.g_mod_valley_array[1], 60);
  EXPECT_EQ(rs.g_mod_valley_array[2], 50);
}

TEST_F(Profile, SumsAreDividedByTheRowsSummed) {
  std::vector<int> s(13, 240);
  s[2] = 400;  // two rows: peak gray 200, valley gray 50
  s[6] = 100;
  FindPeaks(profile(s), nullptr, 0, 2, 0, 12, 8, 4, 2);
  ASSERT_GE(rs.g_mod_array_cnt, 1);
  EXPECT_NEAR(rs.g_modulation_array[0], 0.6, 1e-12);
  EXPECT_EQ(rs.g_mod_peak_array[0], 200);
  EXPECT_EQ(rs.g_mod_valley_array[0], 50);
}

TEST_F(Profile, ThrownOutSamplesAreNeverPeaksOrValleys) {
  // The expected peak at 2 is thrown out; the candidate at 2.575 (column 3)
  // wins with the valley its probes reach at 7.
  std::vector<int> s(13, 120);
  s[2] = -1;
  s[3] = 180;
  s[6] = -1;
  s[7] = 50;
  FindPeaks(profile(s), nullptr, 0, 1, 0, 12, 8, 4, 2);
  ASSERT_GE(rs.g_mod_array_cnt, 1);
  EXPECT_EQ(rs.g_mod_peak_array[0], 180);
  EXPECT_EQ(rs.g_mod_valley_array[0], 50);
}

TEST_F(Profile, PeakAndValleyBothAtBlackGiveZero) {
  rs.g_intercept = 100;  // every gray up to 100 is reflectance 0
  std::vector<int> s(13, 80);
  s[2] = 90;
  s[6] = 10;
  FindPeaks(profile(s), nullptr, 0, 1, 0, 12, 8, 4, 2);
  ASSERT_GE(rs.g_mod_array_cnt, 1);
  for (double m : samples()) EXPECT_EQ(m, 0.0);
}

TEST_F(Profile, BarTargetGraysOutsideTheNonlinearTableEndTheRun) {
  std::vector<GreyReflectancePair> table = {{40, 0.1}, {120, 0.5}, {220, 0.9}};
  rs.grey_reflectance_pairs = table.data();
  rs.number_grey_pairs = 3;
  rs.g_bartarget = rs.g_nonlinear = 1;
  rs.g_followcurve = 5;
  std::vector<int> s(13, 120);
  s[2] = 200;
  s[6] = 80;
  FindPeaks(profile(s), nullptr, 0, 1, 0, 12, 8, 4, 2);
  ASSERT_GE(rs.g_mod_array_cnt, 1);
  EXPECT_NEAR(rs.g_modulation_array[0], (0.82 - 0.3) / (0.82 + 0.3), 1e-12);  // unclamped table
  s[6] = 30;
  EXPECT_EXIT(exit_at_program_end([&] { FindPeaks(profile(s), nullptr, 0, 1, 0, 12, 8, 4, 2); }),
              testing::ExitedWithCode(255),
              "Error: accessing grey value 30.000000, beyond nonlinear range "
              "\\[40.000000,220.000000\\]");
  rs.grey_reflectance_pairs = nullptr;
}

TEST_F(Profile, FullArraysGrowBySixteen) {
  allocate(1);
  std::vector<int> s(13, 120);
  s[2] = 200;
  s[6] = 50;
  testing::internal::CaptureStderr();
  FindPeaks(profile(s), nullptr, 0, 1, 0, 12, 8, 4, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\nLimit_g_mod_array_cnt = 1 is too small.  Increasing by 16.\n\n");
  EXPECT_EQ(rs.limit_g_mod_array_cnt, 17);
  EXPECT_EQ(rs.g_mod_array_cnt, 2);
}

TEST_F(Profile, PhaseSearchFindsTheFirstPeak) {
  rs.g_test_pattern[0].image_frequency = 1;
  std::vector<int> s(41);
  for (int i = 0; i <= 40; i++) s[i] = (int)lround(128 + 64 * sin(2 * M_PI * (i - 3) / 8));
  EXPECT_EQ(alias_and_peak(0, profile(s), 0, 0, 40, 40, 1000, 8, 4, 0, 1), 0);
  ASSERT_GT(rs.g_mod_array_cnt, 0);
  EXPECT_EQ(rs.g_mod_peak_array[0], 192);  // first peak at 5
  EXPECT_NEAR(samples()[0], 0.5, 1e-12);
  // A profile without a usable pair gets no search at all.
  rs.g_mod_array_cnt = 0;
  std::vector<int> out(41, -1);
  alias_and_peak(0, profile(out), 0, 0, 40, 40, 1000, 8, 4, 0, 1);
  EXPECT_EQ(rs.g_mod_array_cnt, 0);
}

TEST_F(Profile, DiagnosticMarksStayInsideTheCopy) {
  run_.make_image(50, 5, 8, 128);
  std::vector<unsigned char> copy(50 * 5, 128);
  rs.g_image_array_modified = copy.data();
  rs.g_debug = 1;
  std::vector<int> s(41);
  for (int i = 0; i <= 40; i++) s[i] = (int)lround(128 + 64 * sin(2 * M_PI * (i - 3) / 8));
  struct Case {
    int first_col;
    bool marked;
  };
  for (const Case& c : {Case{5, true}, Case{20, false}, Case{-3, false}}) {
    SCOPED_TRACE(c.first_col);
    std::fill(copy.begin(), copy.end(), 128);
    alias_and_peak(0, profile(s), 0, c.first_col, c.first_col + 40, 40, 1000, 8, 4, 2, 1);
    int zeros = 0, others = 0;
    for (int i = 0; i < 250; i++) {
      if (copy[i] == 128) continue;
      const bool on_row = i / 50 == 2 && i % 50 >= c.first_col && i % 50 <= c.first_col + 40;
      (on_row ? zeros : others)++;
    }
    EXPECT_EQ(others, 0);
    EXPECT_EQ(zeros > 0, c.marked);
    if (c.marked) {
      EXPECT_EQ(copy[2 * 50 + c.first_col + 5], 0);    // the first peak
      EXPECT_EQ(copy[2 * 50 + c.first_col + 9], 255);  // its right valley
    }
  }
  rs.g_image_array_modified = nullptr;
}

// The search written out plainly, every probe looked up: the peak and
// valley sums it pairs, and the marks it leaves in a copy row.
struct PlainSearch {
  std::vector<int> peaks, valleys;
  std::vector<unsigned char> marks;
};
PlainSearch plain_search(const int* profile, int W, double period, double first_peak) {
  PlainSearch r;
  r.marks.assign((size_t)W + 1, 128);
  const double h = period / 2, x = period / 20 + 0.75;
  const double reach = x < 1.5 ? x : NINT(x), step = x < 1.5 ? 0.5 * x * 0.9999999999 : 1;
  auto probe = [&](double centre, int* lowest) {
    for (double y = centre - 0.01 * h; y <= centre + 0.01 * h; y += 0.01 * h) {
      const int H = NINT(y);
      if (H > W) break;
      if (H < 0 || profile[H] < 0) continue;
      r.marks[(size_t)H] = 255;
      *lowest = std::min(*lowest, profile[H]);
    }
  };
  for (double g = first_peak; g <= W; g += period) {
    int right = INT_MAX, left = INT_MAX, right_diff = 0, left_diff = 0;
    int pairs[4] = {0, 0, 0, 0};
    for (double w = -reach; w <= reach; w += step) {
      const int D = NINT(g + w);
      if (D < 0) continue;
      if (D > W) break;
      const int v = profile[D];
      if (v < 0) continue;
      r.marks[(size_t)D] = 0;
      probe(g + w + h, &right);
      probe(g + w - h, &left);
      if ((long)v - right > right_diff) right_diff = v - right, pairs[0] = v, pairs[1] = right;
      if ((long)v - left > left_diff) left_diff = v - left, pairs[2] = v, pairs[3] = left;
    }
    if (right_diff > 0) r.peaks.push_back(pairs[0]), r.valleys.push_back(pairs[1]);
    if (left_diff > 0) r.peaks.push_back(pairs[2]), r.valleys.push_back(pairs[3]);
  }
  return r;
}

TEST_F(Profile, SearchMatchesThePlainProbeSequenceOnRandomProfiles) {
  // Periods from just above two pixels (half periods below one, where a
  // peak mark can land on a pixel a valley probe marked) to 60 pixels;
  // some samples thrown out (-1).
  std::mt19937 random(1);
  std::uniform_real_distribution<double> period_of(1.9, 60), unit(0, 1);
  allocate(4096);
  for (int trial = 0; trial < 400; trial++) {
    const double period = trial < 100 ? 1.9 + 0.2 * unit(random) : period_of(random);
    const double first_peak = period * unit(random);
    const int W = 40 + (int)(400 * unit(random));
    std::vector<int> s((size_t)W + 1);
    for (int& v : s) v = unit(random) < 0.05 ? -1 : (int)(255 * unit(random));
    SCOPED_TRACE("period " + std::to_string(period) + ", first peak " + std::to_string(first_peak));
    int* p = profile(s);
    const PlainSearch want = plain_search(p, W, period, first_peak);
    std::vector<unsigned char> marks((size_t)W + 1, 128);
    rs.g_mod_array_cnt = 0;
    FindPeaks(p, marks.data(), 0, 1, 0, W, period, period / 2, first_peak);
    ASSERT_EQ(rs.g_mod_array_cnt, (int)want.peaks.size());
    EXPECT_EQ(std::vector<int>(rs.g_mod_peak_array, rs.g_mod_peak_array + rs.g_mod_array_cnt),
              want.peaks);
    EXPECT_EQ(std::vector<int>(rs.g_mod_valley_array, rs.g_mod_valley_array + rs.g_mod_array_cnt),
              want.valleys);
    EXPECT_EQ(marks, want.marks);
  }
}

TEST_F(Profile, ModulationReduction) {
  TargetPatch& p = rs.g_test_pattern[0];
  p.modulation = 0.8;
  p.spec_low = -99999.9999;
  p.spec_high = 99999.9999;
  const double m[4] = {0.5, 0.7, 0.7, 0.6};
  for (int i = 0; i < 4; i++) {
    rs.g_modulation_array[i] = m[i];
    rs.g_mod_peak_array[i] = (unsigned short)(100 + i);
    rs.g_mod_valley_array[i] = (unsigned short)(10 + i);
  }
  rs.g_mod_array_cnt = 4;
  EXPECT_EQ(compute_modulation(0), 0);
  EXPECT_DOUBLE_EQ(p.peak_modulation, 0.7);
  EXPECT_DOUBLE_EQ(p.stat_mean, 0.625);
  EXPECT_DOUBLE_EQ(p.avg_modulation, 0.625);
  EXPECT_NEAR(p.stat_sd, 0.0957427, 1e-6);
  EXPECT_DOUBLE_EQ(p.peak_mtf, 0.7 / 0.8);
  EXPECT_DOUBLE_EQ(p.avg_mtf, 0.625 / 0.8);
  EXPECT_EQ(p.peak_gray, 101);  // the first of the equal maxima
  EXPECT_EQ(p.valley_gray, 11);

  rs.g_mod_array_cnt = 1;
  compute_modulation(0);
  EXPECT_EQ(p.stat_sd, 0.0);

  rs.g_mod_array_cnt = 0;
  p.stat_mean = 0.3;
  compute_modulation(0);
  EXPECT_EQ(p.peak_modulation, 0.0);
  EXPECT_EQ(p.peak_mtf, 0.0);
  EXPECT_EQ(p.avg_mtf, 0.0);
  EXPECT_EQ(p.stat_mean, 0.3);  // left as it was
}

TEST_F(Profile, ZeroTargetModulationGivesZeroNotInfinity) {
  TargetPatch& p = rs.g_test_pattern[0];
  p.modulation = 0;
  p.spec_low = -99999.9999;
  p.spec_high = 99999.9999;
  rs.g_modulation_array[0] = 0.4;
  rs.g_mod_array_cnt = 1;
  compute_modulation(0);
  EXPECT_EQ(p.peak_modulation, 0.4);
  EXPECT_EQ(p.peak_mtf, 0.0);
  EXPECT_EQ(p.avg_mtf, 0.0);
}

}  // namespace

// Sine patch sampling: rows averaged, and whole patches measured from
// synthetic sine images.
#include "sine/sampling.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_dir.h"
#include "support/report_capture.h"
#include "support/scoped_chdir.h"
#include "support/synthetic_run.h"
#include "sine/sine_report.h"

namespace {

// The tests state skews in degrees, while rs.g_skew_avg and the skew argument of the row count
// take radians.
const double kDegree = M_PI / 180;

// The row count follows a power law h = a * x^-b, whose factors change with the skew, is limited
// to ppi / 10 and is then rounded. The cases at x = 0.01 and 0.001 make h so large that the limit
// decides: 25 ppi gives 2.5 and rounds down to 2, 35 ppi gives 3.5 and rounds up to 4.
TEST(RowsAveraged, PowerLawCappedAtATenthOfTheResolution) {
  struct Case {
    double ppi, x, skew_degrees;
    int want;
  };
  for (const Case& c : {
           Case{500, 0.5, 0.8, 12},    // 5.9970579 * 0.5^-1.015904 = 12.13
           Case{500, 0.5, 1.5, 6},     // 2.8639964 * 0.5^-1.029771 = 5.84
           Case{500, 0.5, 2.5, 4},     // 3.81
           Case{500, 0.5, 4.0, 2},     // 2.17
           Case{500, 0.5, 6.0, 1},     // every group a single row from 5 degrees
           Case{25, 0.01, 0.0, 2},     // cap 2.5: ties to even
           Case{35, 0.01, 0.0, 4},     // cap 3.5: ties to even
           Case{500, 4.0, 4.0, 1},     // h = 0.24 rounds to 0, at least 1
           Case{300, 0.001, 0.0, 30},  // cap 30
       }) {
    SCOPED_TRACE(testing::Message() << c.ppi << " ppi, x " << c.x << ", " << c.skew_degrees);
    // Nyquist in cycles per mm is half the pixels per mm, ppi / 25.4 / 2, so 500 ppi gives 9.84.
    // The x of a case is the frequency as a fraction of this, and x = 4 lies well beyond it.
    const double nyquist = c.ppi / 50.8;
    EXPECT_EQ(
        determine_number_of_rows_averaged(c.ppi, nyquist, c.x * nyquist, c.skew_degrees * kDegree),
        c.want);
  }
}

// A sine patch in an 8-bit image: gray 128 + 64 sin(2 pi (c - c0) / 8) over
// columns c0..c1 and rows r0..r1, and the straight-line curve r = g / 255,
// so every sample is (192 - 64) / (192 + 64) = 0.5.
class SineImage : public testing::Test {
 protected:
  SineImage() : run_(2) {}
  // Fills the whole image with the wave, not just the measuring area, with phase 0 at column c0.
  // At period 8 the rounded grays repeat as 128, 173, 192, 173, 128, 83, 64, 83, which is where
  // the peaks, valleys and shallower valleys in the tests come from.
  void make(int width, int height, int c0, int r0, int c1, int r1, double period = 8) {
    run_.make_image(width, height, 8, 128);
    for (int r = 0; r < height; r++)
      for (int c = 0; c < width; c++)
        run_.set_pixel(c, r, (int)lround(128 + 64 * sin(2 * M_PI * (c - c0) / period)));
    TargetPatch& p = run_.patch(1);
    p.kind = 0;
    // A period in pixels becomes cycles per mm: 500 / (8 * 25.4) = 2.4606, the 2.461 of the
    // printed table.
    p.frequency = p.image_frequency = rs.g_ppi_horz / (period * 25.4);
    // The target modulation equals the modulation drawn into the image, so a correct measurement
    // gives an MTF of 1.
    p.modulation = 0.5;
    snprintf(p.name, sizeof p.name, "S1");
    run_.set_area(1, c0, r0, c1, r1);
    run_.patch(0).kind = 1;  // a density patch, not sampled
    rs.g_followcurve = 6;
    rs.g_slope = 255;
    rs.g_intercept = 0;
    // The limits span all 8-bit grays, so they drop no sample unless a test narrows them.
    rs.g_high_throw_out = 255;
    rs.g_low_throw_out = 0;
  }
  SyntheticRun run_;
};

// Period 8 is a quarter of the Nyquist frequency, whose period is 2 pixels. The row count is
// therefore 5.9970579 * 0.25^-1.015904 = 24.52, rounded to 25, which fits into the 30 rows of the
// area.
TEST_F(SineImage, KnownModulationIsMeasured) {
  make(200, 40, 10, 5, 170, 34);
  ReportCapture report;
  compute_sines();
  const TargetPatch& p = run_.patch(1);
  EXPECT_EQ(p.rows_averaged, 25);  // x = 0.25: h = 24.52
  EXPECT_NEAR(p.peak_modulation, 0.5, 1e-12);
  EXPECT_NEAR(p.peak_mtf, 1.0, 1e-12);
  EXPECT_NEAR(p.avg_mtf, 1.0, 1e-12);
  EXPECT_NEAR(p.stat_sd, 0.0, 1e-6);
  EXPECT_EQ(p.peak_gray, 192);
  EXPECT_EQ(p.valley_gray, 64);
  EXPECT_EQ(p.alias_mark, ' ');
  EXPECT_NE(report.text().find(" 2.461       2.461        0.500          1.000 \n"),
            std::string::npos)
      << report.text();
}

TEST_F(SineImage, SixteenBitsAndThrowOutLimits) {
  // Called first for the patch, its area and the curve. The image and the 8-bit slope and limits
  // it sets are replaced below, so calling it later would undo them.
  make(200, 40, 10, 5, 170, 34);
  // The same wave at 16 bits; the valleys (64 * 257) fall below the low
  // limit, so only the shallower valleys of 83 * 257 remain.
  run_.make_image(200, 40, 16, 0);
  // The factor 257 maps 0..255 exactly onto 0..65535, as 255 * 257 = 65535, and it cancels out of
  // the modulation.
  for (int r = 0; r < 40; r++)
    for (int c = 0; c < 200; c++)
      run_.set_pixel(c, r, 257 * (int)lround(128 + 64 * sin(2 * M_PI * (c - 10) / 8)));
  rs.g_slope = 65535;
  rs.g_high_throw_out = 65535;
  // The limit 17990 lies between the valleys at 64 * 257 = 16448 and the samples at 83 * 257 =
  // 21331. The expected modulation drops from 0.5 to 109 / 275 = 0.396.
  rs.g_low_throw_out = 70 * 257;
  ReportCapture report;
  compute_sines();
  EXPECT_NEAR(run_.patch(1).peak_modulation, (192.0 - 83) / (192 + 83), 1e-12);
  EXPECT_EQ(run_.patch(1).valley_gray, 83 * 257);
}

TEST_F(SineImage, FewRowsAreAnalysedAsOnePartialGroup) {
  // Rows 5..14 are 10 rows, fewer than the 25 this frequency asks for, so the group shrinks to
  // what the area holds.
  make(200, 40, 10, 5, 170, 14);
  ReportCapture report;
  compute_sines();
  EXPECT_EQ(run_.patch(1).rows_averaged, 10);
  EXPECT_NEAR(run_.patch(1).peak_mtf, 1.0, 1e-12);
}

TEST_F(SineImage, AreaReachingOutsideTheImageUsesItsInsidePart) {
  // The area overlaps the 120 x 30 image completely and the part inside still holds 15 full
  // periods, enough for the exact result.
  make(120, 30, -40, -10, 160, 40);
  ReportCapture report;
  compute_sines();
  EXPECT_NEAR(run_.patch(1).peak_mtf, 1.0, 1e-12);
}

TEST_F(SineImage, AreaWhollyOutsideTheImageHasNoSamples) {
  // The area begins at column 200 and row 50, past the last column 119 and row 29. With nothing to
  // average the results must be 0, not the NaN of a division by zero.
  make(120, 30, 200, 50, 300, 80);
  ReportCapture report;
  compute_sines();
  EXPECT_EQ(run_.patch(1).peak_modulation, 0.0);
  EXPECT_EQ(run_.patch(1).peak_mtf, 0.0);
}

TEST_F(SineImage, ProfileWiderThanTheBufferIsCut) {
  // Columns 0..4099 make a profile of 4100 samples. It is shortened with a message, and the part
  // that is kept must still measure an MTF of 1.
  make(4200, 3, 0, 0, 4099, 2);
  ReportCapture report;
  compute_sines();
  EXPECT_NE(report.text().find("ERROR: Static row_array_data is too small. Need 4227\n"),
            std::string::npos);
  EXPECT_NEAR(run_.patch(1).peak_mtf, 1.0, 1e-12);
}

// The limit is a half period of 0.95 pixels, a little past Nyquist at 1 pixel, and 0.95 itself
// still counts as measurable. The image keeps its period of 8, since the frequency entered for the
// patch decides the mark.
TEST_F(SineImage, HalfPeriodBelowTheLimitIsMarkedBeyondNyquist) {
  make(200, 40, 10, 5, 170, 34);
  struct Case {
    double half_period;
    bool beyond;
  };
  for (const Case& c : {Case{0.949, true}, Case{0.95, false}}) {
    SCOPED_TRACE(c.half_period);
    TargetPatch& p = run_.patch(1);
    p.frequency = p.image_frequency = rs.g_ppi_horz / (2 * c.half_period * 25.4);
    // Seeded with a value that is neither 999 nor 0, so both must come from this call and not from
    // the pass before.
    p.peak_modulation = p.peak_mtf = 0.25;
    ReportCapture report;
    compute_sines();
    EXPECT_EQ(p.peak_modulation == 999.0, c.beyond);
    if (c.beyond) {
      EXPECT_EQ(p.peak_mtf, 0.0);
      EXPECT_NE(report.text().find("\t\tSampled Beyond Nyquist Frequency\n"), std::string::npos);
    }
  }
}

// The measured MTF is 1.0, so a lower limit of 0 passes and 1.5 gives the specification message
// and a blank line. At 6 degrees the caution about row averaging appears instead, although the
// same limit is missed.
TEST_F(SineImage, SummaryProblemLines) {
  struct Case {
    double skew_degrees, spec_low;
    std::vector<std::string> problems;
  };
  const std::string spec = "Computed MTF at 2.461 cy/mm is outside spec** range of 1.500 - 2.00\n";
  const std::vector<std::string> caution = {
      "caution: \"peak MTF\" may be noisy, \"avg MTF\" may be more accurate\n",
      "(row averaging noise reduction not performed in peak MTF computation\n",
      "because skew angle > 5 degrees)\n\n"};
  for (const Case& c :
       {Case{0.0001, 0, {}}, Case{0.0001, 1.5, {spec, "\n"}}, Case{6, 1.5, caution}}) {
    SCOPED_TRACE(c.skew_degrees);
    make(200, 40, 10, 5, 170, 34);
    rs.g_skew_avg = c.skew_degrees * kDegree;
    run_.patch(1).spec_low = c.spec_low;
    run_.patch(1).spec_high = 2;
    rs.g_target_res = 500;
    // Problems add up across calls; without the reset the third case would count the two lines of
    // the second as well.
    rs.g_problem_count = 0;
    ReportCapture report;
    compute_sines();
    // Stops here on a mismatch, because the loop below reads as many entries as are expected.
    ASSERT_EQ(rs.g_problem_count, (short)c.problems.size());
    for (size_t i = 0; i < c.problems.size(); i++) EXPECT_EQ(rs.g_problems[i], c.problems[i]);
  }
}

TEST_F(SineImage, ArbitraryAreasStayInsideTheImageAndGiveFiniteResults) {
  // Seeded random measuring areas around and beyond a small image, at skews
  // up to 6 degrees either way; under the sanitizers any read outside the
  // image or the profile buffer fails the test.
  make(120, 60, 10, 5, 100, 50);
  srand(1);
  // Both ends are included: pick(1, 60) is 1 + rand() % 60, which gives 1..60.
  auto pick = [](int lo, int hi) { return lo + rand() % (hi - lo + 1); };
  for (int k = 0; k < 200; k++) {
    TargetPatch& p = run_.patch(1);
    // Steps of 0.01 degrees shifted by 0.001, so the skew is never exactly zero; the smallest is
    // 0.001 degrees.
    rs.g_skew_avg = (pick(-600, 600) / 100.0 + 0.001) * kDegree;
    // The corners are drawn independently, so areas may be crossed, turned over or wholly outside
    // the image. Width and height below need not match them either.
    for (int i = 0; i < 4; i++) {
      p.area_col[i] = pick(-80, 200);
      p.area_row[i] = pick(-80, 140);
    }
    p.width = pick(1, 60);
    p.height = pick(1, 60);
    p.frequency = p.image_frequency = pick(1, 200) / 10.0;
    ReportCapture report;
    compute_sines();
    SCOPED_TRACE(k);
    EXPECT_TRUE(std::isfinite(p.peak_mtf));
    EXPECT_TRUE(std::isfinite(p.avg_mtf));
    // MTF is the modulation divided by the target's 0.5, and a modulation cannot exceed 1, so 2 is
    // the largest possible value.
    EXPECT_TRUE(p.peak_modulation == 999.0 || (p.peak_mtf >= 0 && p.peak_mtf <= 1 / 0.5));
    rs.g_problem_count = 0;
  }
}

TEST_F(SineImage, VerboseAliasingTextReachesTheReportAndLeavesNoFile) {
  make(200, 40, 10, 5, 170, 34);
  rs.g_extended = 1;
  ScratchDir dir;
  ReportCapture report;
  {
    // The temporary file has a relative name, so the check for it must run inside this block.
    // Leaving the block restores the working folder before the scratch folder is removed.
    ScopedChdir in_dir(dir.path());
    compute_sines();
    // Every sample's grays are counted in the patch's histograms.
    ASSERT_NE(run_.patch(1).hist_high, nullptr);
    // Checked between the two calls, because print_sine_stats releases the histograms after
    // listing them.
    EXPECT_GT(run_.patch(1).hist_high[192], 0);
    EXPECT_EQ(run_.patch(1).hist_high[192], run_.patch(1).hist_low[64]);
    print_sine_stats();
    EXPECT_NE(access("_MTF_TMP", F_OK), 0) << "the temporary file is left behind";
  }
  const std::string text = report.text();
  const size_t aliasing = text.find("\nALIASING REPORT\n");
  ASSERT_NE(aliasing, std::string::npos) << text;
  // The search starts at the heading, so the same frequency line in the statistics cannot satisfy
  // it.
  EXPECT_NE(
      text.find("\nTgt cy/mm: 2.460630     effective cy/mm = 2.460630\n\n\nAliasing Summary\n",
                aliasing),
      std::string::npos)
      << text;
}

}  // namespace

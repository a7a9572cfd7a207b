// Density patch measurement: flier trimming, the throw-out limits, folding of
// nearly equal densities, empty patches and the polarity warning.
#include "tone/density.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "support/report_capture.h"
#include "support/synthetic_run.h"

namespace {

// A histogram of an 8-bit patch from (gray, count) entries.
std::vector<int> histogram(const std::map<int, int>& counts) {
  std::vector<int> h(256, 0);
  // Grays must lie in 0 to 255, since the index is not checked.
  for (const auto& [gray, count] : counts) h[gray] = count;
  return h;
}

TEST(DensityStats, TrimsSixteenPercentFromEachEnd) {
  SyntheticRun run(3);
  rs.g_max_pixel_value = 255;
  // 1000 pixels: 160 go from each end, splitting the outer bins.
  std::vector<int> h = histogram({{10, 300}, {20, 400}, {30, 300}});
  // The last two arguments are the indices of the white and the black patch; patch 1 is neither,
  // so this call concerns the trimming alone.
  compute_density_stats(h.data(), 1, 0, 2);
  const TargetPatch& p = run.patch(1);
  EXPECT_EQ(p.gray_min, 10);
  EXPECT_EQ(p.gray_max, 30);
  EXPECT_EQ(p.kept_count, 680);
  EXPECT_EQ(p.stat_count, 320);
  // stat_mean is taken before trimming and mean_gray after it; the symmetric histogram gives 20
  // for both.
  EXPECT_DOUBLE_EQ(p.stat_mean, 20.0);
  EXPECT_DOUBLE_EQ(p.mean_gray, 20.0);
  // The trimming changes the caller's histogram: 300 - 160 = 140 pixels stay in each outer bin.
  EXPECT_EQ(h[10], 140);
  EXPECT_EQ(h[30], 140);
  // The 280 pixels left in the outer bins are 10 away from the mean, so the squares add up to
  // 28000, divided by the 680 kept pixels less one.
  EXPECT_NEAR(p.stat_sd, std::sqrt(28000.0 / 679.0), 1e-12);
}

TEST(DensityStats, OddCountRoundsTheTrimAndReportsOneFewerFlier) {
  SyntheticRun run(3);
  rs.g_max_pixel_value = 255;
  // 1005 pixels: 161 removed at each end; fliers reported as int(321.6).
  std::vector<int> h = histogram({{50, 900}, {200, 100}, {255, 5}});
  compute_density_stats(h.data(), 0, 0, 2);
  const TargetPatch& p = run.patch(0);
  // 1005 * 0.16 = 160.8 rounds to 161 at each end, and 1005 - 322 = 683 stay. The fliers are
  // worked out separately as 321, so the two counts add up to 1004.
  EXPECT_EQ(p.kept_count, 683);
  EXPECT_EQ(p.stat_count, 321);
  EXPECT_DOUBLE_EQ(p.stat_mean, (50.0 * 900 + 200.0 * 100 + 255.0 * 5) / 1005);
  // The upper trim takes all 5 pixels at 255, all 100 at 200 and 56 at 50, so only gray 50 is left
  // and the deviation is 0.
  EXPECT_DOUBLE_EQ(p.mean_gray, 50.0);
  EXPECT_EQ(p.stat_sd, 0.0);
  // The white patch sets the upper limit from its untrimmed brightest pixel.
  EXPECT_EQ(rs.g_high_throw_out, 255.0);
}

TEST(DensityStats, BlackPatchSetsLowerLimitFromTrimmedMean) {
  SyntheticRun run(3);
  rs.g_max_pixel_value = 255;
  std::vector<int> h = histogram({{10, 300}, {20, 400}, {30, 300}});
  compute_density_stats(h.data(), 2, 0, 2);
  // Half of the trimmed mean of 20.
  EXPECT_EQ(rs.g_low_throw_out, 10.0);
}

TEST(DensityStats, EmptyPatchIsLeftOutWithWarning) {
  SyntheticRun run(2);
  ReportCapture report;
  rs.g_max_pixel_value = 255;
  snprintf(run.patch(1).name, sizeof run.patch(1).name, "D7");
  run.patch(1).kind = 1;
  std::vector<int> h(256, 0);
  // Patch 1 is passed as the black patch too, so the test also shows that an empty black patch
  // leaves the lower limit at 0.
  compute_density_stats(h.data(), 1, 0, 1);
  EXPECT_EQ(run.patch(1).kind, kEmptyDensityPatch);
  EXPECT_EQ(run.patch(1).kept_count, 0);
  EXPECT_EQ(run.patch(1).stat_sd, 0.0);
  EXPECT_EQ(rs.g_low_throw_out, 0.0);
  EXPECT_NE(report.text().find("Density patch D7 has no usable pixel"), std::string::npos);
}

// A table of density patches with the given densities; mean grays follow
// the reflectance so that every patch is distinguishable.
void make_density_table(SyntheticRun& run, const std::vector<double>& densities) {
  for (unsigned i = 0; i < densities.size(); i++) {
    TargetPatch& p = run.patch(i);
    p.kind = 1;
    snprintf(p.name, sizeof p.name, "D%u", i);
    // The label starts out equal to the name, which lets a test see both the change to "AVG" and
    // its return when a group dissolves.
    snprintf(p.label, sizeof p.label, "D%u", i);
    p.density = densities[i];
    p.reflectance = pow(10.0, -densities[i]);
    p.mean_gray = 250 * p.reflectance;
  }
}

TEST(DensityFolding, JoinsByTheHeadsOwnDensityOnly) {
  const std::vector<double> d = {0.0, 0.05, 0.08, 0.11, 0.3, 0.5, 0.7, 0.9, 1.1, 1.3, 1.5, 1.7};
  SyntheticRun run((unsigned)d.size());
  make_density_table(run, d);
  // The patch at 0.05 becomes a head and takes in 0.08. The one at 0.0 is 0.05 away from it and
  // stays alone, so twelve patches give eleven points.
  fold_equal_densities((int)d.size());
  EXPECT_EQ(rs.number_unique_density_patches, 11);
  EXPECT_EQ(rs.number_of_averages, 1);
  EXPECT_STREQ(run.patch(1).label, "AVG");
  EXPECT_EQ(run.patch(2).kind, 2);
  EXPECT_EQ(run.patch(3).kind, 1);  // within 0.04 of 0.08, not of 0.05
  EXPECT_DOUBLE_EQ(run.patch(1).avg_reflectance,
                   (run.patch(1).reflectance + run.patch(2).reflectance) / 2);
  EXPECT_DOUBLE_EQ(run.patch(1).avg_gray, (run.patch(1).mean_gray + run.patch(2).mean_gray) / 2);
  const unsigned* group = rs.avg_index[1];
  // Asserted because the row is read through this pointer below.
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group[0], 2u);
  EXPECT_EQ(group[1], 1u);
  EXPECT_EQ(group[2], 2u);
}

TEST(DensityFolding, GroupSurvivalRule) {
  struct Case {
    const char* what;
    std::vector<double> densities;
    // The index of the patch that heads the remaining group, or -1 when none remains.
    int unique, averages, survivor_head;
  };
  // A dissolved group gives back all its patches as points. In the third case the group of four
  // counts once, the three dissolved patches count singly and 1.4 adds one, which makes 5.
  const std::vector<Case> cases = {
      {"one group of two stays", {0.1, 0.12, 0.5, 0.9, 1.3}, 4, 1, 0},
      {"two groups of two both dissolve", {0.1, 0.12, 0.5, 0.52, 1.3}, 5, 0, -1},
      {"the group of four stays beside one of three",
       {0.1, 0.11, 0.12, 0.13, 0.6, 0.61, 0.62, 1.4},
       5,
       1,
       0},
      {"two groups of four both dissolve",
       {0.1, 0.11, 0.12, 0.13, 0.6, 0.61, 0.62, 0.63},
       8,
       0,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SyntheticRun run((unsigned)c.densities.size());
    make_density_table(run, c.densities);
    fold_equal_densities((int)c.densities.size());
    EXPECT_EQ(rs.number_unique_density_patches, c.unique);
    EXPECT_EQ(rs.number_of_averages, c.averages);
    int points = 0;
    for (unsigned i = 0; i < c.densities.size(); i++) {
      const TargetPatch& p = run.patch(i);
      if (p.kind == 1) points++;
      const bool head = (int)i == c.survivor_head;
      // Folded members of a remaining group keep their own name as label; only the head shows
      // "AVG".
      EXPECT_STREQ(p.label, head ? "AVG" : p.name) << i;
      // Points outside the group, those of dissolved groups included, must carry their own
      // reflectance and no leftover average.
      if (p.kind == 1 && !head) {
        EXPECT_EQ(p.avg_reflectance, p.reflectance) << i;
      }
    }
    EXPECT_EQ(points, c.unique);
    if (c.survivor_head >= 0) {
      EXPECT_EQ(rs.avg_index[1][1], (unsigned)c.survivor_head);
    }
  }
}

TEST(DensityFolding, ToleranceTightensFromSeventeenPatches) {
  for (int measured : {16, 17}) {
    SCOPED_TRACE(measured);
    std::vector<double> d;
    for (int i = 0; i < measured; i++) d.push_back(0.1 * i);
    // All other neighbours are at least 0.1 apart, so only this pair can fold: it does with 16
    // patches and no longer does with 17.
    d[1] = 0.01;  // 0.01 from the first patch
    SyntheticRun run((unsigned)d.size());
    make_density_table(run, d);
    fold_equal_densities(measured);
    EXPECT_EQ(rs.number_of_averages, measured < 17 ? 1 : 0);
  }
}

TEST(DensityMeasurement, ClippedPixelsCountOnlyInTheExtremePatches) {
  // Three density patches of 10 x 10 pixels, each with one pixel at 0 and
  // one at 255; curve code 6 so that no spline or S-curve fit runs.
  SyntheticRun run(3);
  ReportCapture report;
  run.make_image(40, 12, 8, 0);
  const int grays[3] = {200, 120, 40};
  const double densities[3] = {0.1, 0.4, 1.2};
  for (unsigned i = 0; i < 3; i++) {
    TargetPatch& p = run.patch(i);
    p.kind = 1;
    p.density = densities[i];
    p.reflectance = pow(10.0, -densities[i]);
    snprintf(p.name, sizeof p.name, "P%u", i);
    // The areas start at columns 1, 14 and 27 and end at 10, 23 and 36, so they stay apart and
    // inside the 40 columns.
    const int c0 = 1 + 13 * (int)i;
    run.set_area(i, c0, 1, c0 + 9, 10);
    for (int r = 1; r <= 10; r++)
      for (int c = c0; c <= c0 + 9; c++) run.set_pixel(c, r, grays[i]);
    // Has to follow the fill, which would overwrite both clipped pixels.
    run.set_pixel(c0, 1, 0);
    run.set_pixel(c0 + 1, 1, 255);
  }
  rs.g_followcurve = 6;
  compute_densities(0, 2);
  // The trimming takes 16 pixels from each end and would remove a single 255, so the extremes come
  // from the histogram before trimming.
  EXPECT_EQ(run.patch(0).gray_max, 255);
  EXPECT_EQ(run.patch(0).gray_min, 0);
  // In the middle patch the pixels at 0 and 255 are dropped before the statistics, which leaves a
  // single gray.
  EXPECT_EQ(run.patch(1).gray_min, 120);
  EXPECT_EQ(run.patch(1).gray_max, 120);
  EXPECT_EQ(run.patch(1).kept_count + run.patch(1).stat_count, 97);   // 98 pixels, int(31.36)
  EXPECT_EQ(run.patch(2).kept_count + run.patch(2).stat_count, 100);  // all 100 pixels count
  EXPECT_EQ(rs.g_high_throw_out, 255.0);
  // Half of the black patch's trimmed mean of 40.
  EXPECT_EQ(rs.g_low_throw_out, 20.0);
  EXPECT_EQ(rs.number_unique_density_patches, 3);
  EXPECT_EQ(rs.g_followcurve, 6);
}

TEST(DensityMeasurement, AreaOutsideTheImageIsMeasuredOnItsInsidePart) {
  SyntheticRun run(3);
  ReportCapture report;
  run.make_image(10, 10, 16, 1000);
  // Only the corner that area 0 covers inside the image is raised to 3000, so any pixel read from
  // elsewhere would pull its mean down.
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 5; c++) run.set_pixel(c, r, 3000);
  const double reflectances[3] = {0.9, 0.1, 0.5};
  for (unsigned i = 0; i < 3; i++) {
    run.patch(i).kind = 1;
    run.patch(i).reflectance = reflectances[i];
    snprintf(run.patch(i).name, sizeof run.patch(i).name, "P%u", i);
  }
  run.set_area(0, -5, -5, 4, 4);    // a quarter inside: 25 pixels
  run.set_area(1, 5, 5, 9, 9);      // inside
  run.set_area(2, 20, 20, 30, 30);  // wholly outside
  rs.g_followcurve = 6;
  // Patch 1 is passed as the black one, since its reflectance of 0.1 is the lowest.
  compute_densities(0, 1);
  EXPECT_EQ(run.patch(0).kept_count, 17);  // e = NINT(4.0) = 4 from each end
  EXPECT_EQ(run.patch(0).mean_gray, 3000.0);
  EXPECT_EQ(run.patch(2).kind, kEmptyDensityPatch);
  // The empty patch no longer counts as a point.
  EXPECT_EQ(rs.number_unique_density_patches, 2);
  EXPECT_NE(report.text().find("Density patch P2 has no usable pixel"), std::string::npos);
}

TEST(ImagePolarity, WarnsWhenTheWhitePatchIsNotTheBrightest) {
  struct Case {
    double white_gray;
    int reordered;
    bool warn;
  };
  for (const Case& c :
       {Case{200, 0, false}, Case{100, 0, true}, Case{100, 1, true}, Case{150, 1, false}}) {
    SCOPED_TRACE(c.white_gray);
    SyntheticRun run(3);
    ReportCapture report;
    run.patch(0).mean_gray = 150;  // a tie keeps the earlier record
    run.patch(1).mean_gray = c.white_gray;
    run.patch(2).mean_gray = 20;
    rs.density_order_correction = c.reordered;
    // Record 1 is the white patch except in the tie, where both hold 150 and record 0 counts as
    // the brightest; passing 0 then gives no warning.
    test_for_image_polarity(c.white_gray == 150 ? 0 : 1);
    std::string want;
    // The notice on the ordering comes first and does not depend on the warning; the third case
    // expects both.
    if (c.reordered) want += "\nATTN: Density ordering in datafile was automatically corrected\n";
    if (c.warn)
      want +=
          "\nPOSSIBLE PROBLEM WITH IMAGE PIXEL VALUES:"
          "\n  if TgtReflect vs MeasImgGray sequence is correct, probably no problem."
          "\n  otherwise,if 8bpp, try reversing image polarity (Menu option f)."
          "\n            if 16bpp, image may be signed integer, which prg cant handle.\n";
    EXPECT_EQ(report.text(), want);
  }
}

}  // namespace

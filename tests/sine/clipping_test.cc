// Clipped sine patches: the measuring area's pixels at the ends of the gray
// range the file can hold, and the problem line that names them.
#include "sine/clipping.h"

#include <gtest/gtest.h>

#include <string>

#include "support/synthetic_run.h"

namespace {

// A 40 x 20 image of mid gray with patch 1's area at columns 10..29, rows
// 5..14 (200 pixels); `dark` pixels of its first row at 0 and `light` of
// its last row at the top gray, one pixel at 0 and one at the top outside
// the area.
struct Case {
  int bits, dark, light;
  long want_area;
  double want_fraction;
};

TEST(Clipping, CountsTheAreaPixelsAtEitherEnd) {
  for (const Case& c : {Case{8, 0, 0, 200, 0.0}, Case{8, 3, 0, 200, 0.015},
                        Case{16, 0, 2, 200, 0.01}, Case{16, 4, 5, 200, 0.045}}) {
    SCOPED_TRACE(testing::Message()
                 << c.bits << " bits, " << c.dark << " dark, " << c.light << " light");
    SyntheticRun run(2);
    const int top = (1 << c.bits) - 1;
    run.make_image(40, 20, c.bits, top / 2);
    run.set_pixel(0, 0, 0);
    run.set_pixel(39, 19, top);
    run.set_area(1, 10, 5, 29, 14);
    run.patch(0).kind = 1;
    for (int i = 0; i < c.dark; i++) run.set_pixel(10 + i, 5, 0);
    for (int i = 0; i < c.light; i++) run.set_pixel(29 - i, 14, top);
    measure_clipping();
    const TargetPatch& p = run.patch(1);
    EXPECT_EQ(p.area_pixels, c.want_area);
    EXPECT_EQ(p.dark_clipped, c.dark);
    EXPECT_EQ(p.light_clipped, c.light);
    EXPECT_NEAR(clipped_fraction(p.area_pixels, p.dark_clipped, p.light_clipped), c.want_fraction,
                1e-12);
    EXPECT_EQ(run.patch(0).area_pixels, 0) << "density patches are not counted";
  }
}

TEST(Clipping, AreaPartlyOutsideTheImageCountsItsInsidePixels) {
  SyntheticRun run(1);
  run.make_image(40, 20, 8, 0);
  run.set_area(0, -10, -5, 9, 4);  // 10 x 5 of it inside
  measure_clipping();
  EXPECT_EQ(run.patch(0).area_pixels, 50);
  EXPECT_EQ(run.patch(0).dark_clipped, 50);

  run.set_area(0, 50, 30, 60, 40);  // wholly outside
  measure_clipping();
  EXPECT_EQ(run.patch(0).area_pixels, 0);
  EXPECT_LT(clipped_fraction(0, 0, 0), 0);
}

TEST(Clipping, ProblemLineAboveOnePercent) {
  struct Line {
    double frequency;
    long area, dark, light;
    int top;
    const char* want;
  };
  for (const Line& c : {
           Line{5, 1000, 39, 0, 255,
                "the patch at 5 cy/mm is clipped: 3.9 % of its pixels at gray 0; its peak reads "
                "low"},
           Line{0.5, 1000, 0, 20, 65535,
                "the patch at 0.5 cy/mm is clipped: 2.0 % of its pixels at gray 65535; its peak "
                "reads low"},
           Line{8, 1000, 6, 6, 255,
                "the patch at 8 cy/mm is clipped: 0.6 % of its pixels at gray 0 and 0.6 % at gray "
                "255; its peak reads low"},
           Line{5, 1000, 10, 0, 255, ""},  // 1 % exactly is not above it
           Line{5, 0, 0, 0, 255, ""},
       }) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(clipping_problem(c.frequency, c.area, c.dark, c.light, c.top), c.want);
  }
}

}  // namespace

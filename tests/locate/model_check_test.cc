// A located target judged against its data file by the resolutions its
// size in pixels gives.
#include "locate/model_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LocatedTargetMismatch, ResolutionsTheScanCannotHaveNameTheDataFile) {
  struct Case {
    char direction;
    double ppi_h, ppi_v;  // along the target's width and height
    double stored_x, stored_y;
    bool scanned;
    std::string want;  // the finding in parentheses; "" when it matches
  };
  for (const Case& c : {
           Case{'H', 500, 502, 500, 500, true, ""},
           Case{'H', 435, 500, 500, 500, true, "435 x 500 ppi, more than 5 % apart"},
           Case{'V', 500, 435, 0, 0, true,
                "435 x 500 ppi, more than 5 % apart"},  // turned: V is the width
           Case{'V', 500, 435, 72, 72, false, "435 x 500 ppi, more than 5 % apart"},
           Case{'H', 1000, 500, 0, 0, false, ""},  // nothing stated: axes may be sampled apart
           Case{'H', 400.2, 420.3, 400, 420, true, ""},
           Case{'H', 1000, 1010, 500, 500, true,
                "1000 x 1010 ppi, more than 10 % off the file's 500 ppi"},
           Case{'H', 1000, 1010, 500, 500, false, ""},   // a camera's file resolution means nothing
           Case{'H', 1190, 2410, 1200, 2400, true, ""},  // stated apart, and found so
           Case{'H', 1190, 2410, 1200, 2400, false, ""},
           Case{'V', 1190, 2410, 1200, 2400, true,
                "2410 x 1190 ppi, more than 10 % off the file's 1200 x 2400 ppi"},
           Case{'H', 0, 500, 0, 0, true, "no resolution a scan can have"},
       }) {
    SCOPED_TRACE(testing::Message()
                 << c.direction << " " << c.ppi_h << " x " << c.ppi_v << ", file " << c.stored_x
                 << " x " << c.stored_y << (c.scanned ? ", scanned" : ""));
    TargetLocation t{};
    t.direction = c.direction;
    t.ppi_h = c.ppi_h, t.ppi_v = c.ppi_v;
    const std::string got =
        located_target_mismatch(t, c.stored_x, c.stored_y, c.scanned, "s.tif", "d.txt");
    EXPECT_EQ(got, c.want.empty() ? ""
                                  : "the target in s.tif does not match d.txt (it gives " + c.want +
                                        "): is it the right data file?");
  }
}

}  // namespace

// The resolution-range and scale checks of a run.
#include <gtest/gtest.h>

#include <string>

#include "base/run_state.h"
#include "driver/run_loop.h"

// Puts the target resolution, comparison kind, printer flag and two measured scales into the
// shared run state, calls the check and reads back the problems it stored there. The range test
// sees whole ppi: 505.9 becomes 505 and passes a 5 ppi tolerance, while 494.5 becomes 494 and
// fails. The scale comparison keeps the fractions, so 6.1 in 300 is over 2 percent.
TEST(ResolutionCheck, ToleranceTruncationAndScale) {
  struct Case {
    const char* what;
    int target_res, compare;
    bool printer;
    double horz, vert;
    const char* want;  // the stored problem lines, joined
  };
  const Case cases[] = {
      {"509.9 truncates into a 10 ppi tolerance", 500, 2, false, 509.9, 505, ""},
      {"511 is outside it", 500, 2, false, 511.0, 505,
       "Resolution outside the 490-510 ppi spec** range\n|\n|"},
      {"no check: 5 ppi", 500, 0, false, 505.9, 500, ""},
      {"no check: 506 is outside", 500, 0, false, 500, 506.0,
       "Resolution outside the 495-505 ppi spec** range\n|\n|"},
      {"App. F at 500 ppi: 5 ppi", 500, 1, false, 494.5, 500,
       "Resolution outside the 495-505 ppi spec** range\n|\n|"},
      {"App. F at 1000 ppi: 10 ppi", 1000, 1, false, 990.5, 1009.99, ""},
      {"printer: no range check", 500, 2, true, 300, 300, ""},
      {"printer: scale check still runs", 500, 0, true, 300, 306.1,
       "V & H Scales Differ by > 2 percent \n|\n|"},
      {"scales exactly 2 percent apart pass", 500, 2, false, 500, 510, ""},
      {"not a number fails the range", 500, 0, false, 0.0 / 0.0, 500,
       "Resolution outside the 495-505 ppi spec** range\n|\n|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_run_state();
    rs.g_target_res = c.target_res;
    rs.g_compare = (char)c.compare;
    rs.g_printer = c.printer;
    rs.g_ppi_horz = c.horz;
    rs.g_ppi_vert = c.vert;
    check_resolution_and_scale();
    std::string got;
    // A problem takes two stored entries, its message and a lone newline, hence two bars in a
    // non-empty expected text.
    for (int i = 0; i < rs.g_problem_count; i++) got += std::string(rs.g_problems[i]) + "|";
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(rs.g_IQS_problem_count, rs.g_problem_count) << "all are specification problems";
    // Without any problem find returns npos, not 0, so the footnote must stay 0.
    EXPECT_EQ(rs.need_spec_footnote, got.find("Resolution") == 0 ? c.target_res : 0);
  }
}

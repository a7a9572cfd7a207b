// Generated target data files read by the program's own reader: no problem
// line, no reordering, the intended corner, white, black and lowest-
// frequency patches, printer scaling undone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/run_state.h"
#include "target/target_data.h"
#include "support/generated_target.h"

namespace {

// Each case runs the generator, loads the data file it wrote with get_target_data, and checks the
// run state that the reader fills against the generator's ground truth. That state is global, so
// every pass resets it, sets the printer fields, reads, and then frees and resets it again. The
// printer fields have to be set after the first reset and before the read.
struct Case {
  std::vector<std::string> options;
  unsigned printer_ppi;  // 0: no printer option
  bool bar, nonlinear;
};

TEST(ReaderAcceptance, GeneratedDataFilesReadCleanly) {
  const Case cases[] = {
      {{}, 0, false, false},
      {{"--ppi", "1000", "--supersample", "1"}, 0, false, false},
      {{"--printer", "600", "--supersample", "1"}, 600, false, false},
      {{"--kind", "bar", "--nonlinear", "--tone", "gamma"}, 0, true, true},
      {{"--kind", "bar", "--ppi", "300"}, 0, true, false},
  };
  for (const Case& cs : cases) {
    // The trace shows the value of the first option, such as 1000 or bar; an empty list has no
    // element 1 to show.
    SCOPED_TRACE(cs.options.empty() ? "default" : cs.options[1]);
    ScratchDir dir;
    Generated g = generate(dir, cs.options);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    reset_run_state();
    rs.g_printer = cs.printer_ppi ? 1 : 0;
    if (cs.printer_ppi) rs.g_printer_ppi = cs.printer_ppi;
    unsigned white = 99, black = 99, lowfreq = 99;
    ASSERT_EQ(get_target_data(dir.file("t.txt").c_str(), &white, &black, &lowfreq), 1);
    EXPECT_EQ(rs.g_problem_count, 0) << rs.g_problems[0];
    EXPECT_EQ(rs.g_bartarget, cs.bar ? 1 : 0);
    EXPECT_EQ(rs.density_order_correction, 0);
    EXPECT_EQ(rs.g_corners_read, 4);
    EXPECT_NEAR(rs.g_target_width_in_mm, g.truth.number("target_mm", 0), 1e-3);
    EXPECT_NEAR(rs.g_target_height_in_mm, g.truth.number("target_mm", 1), 1e-3);
    const TargetPatch& low = rs.g_test_pattern[lowfreq];
    EXPECT_NEAR(low.frequency, 1.0, 1e-6);
    // Where the corners land depends on the kind. In a bar target they follow the data patches, so
    // 20 patches would put them at 20 to 23.
    if (cs.bar) {
      EXPECT_EQ(rs.g_nonlinear, cs.nonlinear ? 1 : 0);
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(rs.g_test_pattern_corner[k], static_cast<int>(g.data.patches.size()) + k);
    } else {
      // Corner patches are the first four records, in the reader's order.
      for (int k = 0; k < 4; ++k) EXPECT_EQ(rs.g_test_pattern_corner[k], k);
      EXPECT_STREQ(rs.g_test_pattern[white].name, "D01");
      EXPECT_STREQ(rs.g_test_pattern[black].name, "D12");
      EXPECT_NEAR(rs.g_test_pattern[1].width, 6.0, 1e-4);
    }
    free_run_state();
    reset_run_state();
  }
}

}  // namespace

// The problem list: capacity, kinds, and the rules of the problem section.
#include "base/problems.h"

#include <gtest/gtest.h>

#include <string>

#include "base/run_state.h"
#include "support/report_capture.h"

// Exercises the problem list in rs: put_problem adds a line with its kind, 0 for general and 1 for
// specification, and print_problems writes the section under the check chosen in g_compare and
// g_spec. Each test starts from a reset state, adds lines, then compares the captured section or
// the counters. Printing also changes the state, so the order of checks around section() matters.
class ProblemsTest : public testing::Test {
 protected:
  void SetUp() override { reset_run_state(); }
  void choose_spec(int compare, const char* name) {
    rs.g_compare = (char)compare;
    snprintf(rs.g_spec, sizeof rs.g_spec, "%s", name);
  }
  // Not a pure read: print_problems clears too_many_problems and may append footnote lines to the
  // list.
  std::string section() {
    ReportCapture capture(ReportCapture::Stdout::kCapture);
    print_problems();
    return capture.finish();
  }
};

TEST_F(ProblemsTest, SixtyLinesAreKeptAndFurtherOnesDroppedWithAMessage) {
  for (int i = 0; i < 60; i++) put_problem("general\n", 0);
  // Capturing starts once the list is exactly full, so the expected text holds one message for
  // each of the two dropped lines.
  testing::internal::CaptureStderr();
  put_problem("dropped general\n", 0);
  put_problem("dropped spec\n", 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "Number of problems exceeds count of 60\n"
            "Number of problems exceeds count of 60\n");
  EXPECT_EQ(rs.g_problem_count, 60);
  // The 60 stored lines are all general, so this 1 can come only from the dropped one.
  EXPECT_EQ(rs.g_IQS_problem_count, 1) << "a dropped specification problem still counts";
  // Has to be checked before section(), which clears the flag.
  EXPECT_TRUE(rs.too_many_problems);

  const std::string out = section();
  EXPECT_EQ(out.find("dropped"), std::string::npos);
  const std::string tail =
      "general\n\nMore problems were found, but number exceeds program limits.\n";
  // Guards the subtraction below, which would wrap around for an output shorter than the tail.
  ASSERT_GE(out.size(), tail.size());
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
  EXPECT_FALSE(rs.too_many_problems) << "the flag is cleared once reported";
}

TEST_F(ProblemsTest, AnOverlongTextIsCutToTheLineSize) {
  const std::string longer(200, 'x');
  put_problem(longer.c_str(), 0);
  // Of the 200 characters 131 remain, which with the terminating null fill 132.
  EXPECT_EQ(std::string(rs.g_problems[0]), std::string(131, 'x'));
}

TEST_F(ProblemsTest, SectionFollowsTheKindsAndTheCheckInForce) {
  struct Case {
    const char* what;
    int compare;
    const char* spec;
    bool scale_problem;    // the scale problem: a specification problem and its blank line
    bool general_problem;  // one general problem line
    const char* want;
  };
  // Without a check, specification lines are left out. If the list holds nothing else, the section
  // is entirely empty, without even the "No problems encountered" line, which is kept for an empty
  // list.
  const Case cases[] = {
      {"empty, no check", 0, "", false, false,
       "\nNo spec check applied.\nNo problems encountered.\n\n"},
      {"empty, PIV check", 2, "PIV", false, false,
       "\nPIV spec check applied.\nNo problems encountered.\n\n"},
      {"only spec problems, no check", 0, "", true, false, ""},
      {"only spec problems, App. F check", 1, "Appendix F", true, false,
       "\n\t\t\tPROBLEM REPORT\n\nAppendix F spec check applied.\n"
       "V & H Scales Differ by > 2 percent \n\n"},
      {"mixed, no check: spec lines skipped", 0, "", true, true,
       "\n\t\t\tPROBLEM REPORT\n\nNo spec check applied.\nmissing patch\n"},
      {"mixed, PIV check: all in order", 2, "PIV", true, true,
       "\n\t\t\tPROBLEM REPORT\n\nPIV spec check applied.\n"
       "V & H Scales Differ by > 2 percent \n\nmissing patch\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list and its counters would otherwise grow from case to case, as SetUp runs once per
    // test.
    reset_run_state();
    choose_spec(c.compare, c.spec);
    if (c.scale_problem) {
      put_problem("V & H Scales Differ by > 2 percent \n", 1);
      // The blank line is an entry of its own and must carry kind 1 as well, or it would still be
      // printed when specification lines are skipped.
      put_problem("\n", 1);
    }
    if (c.general_problem) put_problem("missing patch\n", 0);
    EXPECT_EQ(section(), c.want);
  }
}

TEST_F(ProblemsTest, ResolutionFootnoteIsAddedAsSpecificationProblem) {
  choose_spec(2, "PIV");
  put_problem("Resolution outside the 490-510 ppi spec** range\n", 1);
  put_problem("\n", 1);
  // Must be set before printing, since print_problems is what turns it into the footnote.
  rs.need_spec_footnote = 500;
  EXPECT_EQ(section(),
            "\n\t\t\tPROBLEM REPORT\n\nPIV spec check applied.\n"
            "Resolution outside the 490-510 ppi spec** range\n\n"
            "**Pertains to PIV 500 ppi scanner spec.\n\n");
  // Two lines were put here and printing added two more, both of the specification kind, so each
  // counter goes from 2 to 4.
  EXPECT_EQ(rs.g_problem_count, 4);
  EXPECT_EQ(rs.g_IQS_problem_count, 4);
}

// The stages' console: standard output and error, or while a CapturedConsole
// is in place, its memory, both streams in the order written; one made
// inside another keeps its messages from the outer one.
#include "base/console.h"

#include <gtest/gtest.h>

#include "base/report_output.h"

TEST(CapturedConsole, CollectsBothStreamsInOrderAndGivesTheStandardOnesBack) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string outer_text, inner_text;
  {
    CapturedConsole outer;
    report_printf("report %d\n", 1);
    fprintf(console_err(), "error\n");
    {
      CapturedConsole inner;
      report_printf("inner\n");
      inner_text = inner.text();
    }
    fprintf(console_out(), "after\n");
    outer_text = outer.text();
  }
  EXPECT_EQ(console_out(), stdout);
  EXPECT_EQ(console_err(), stderr);
  report_printf("shown\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(outer_text, "report 1\nerror\nafter\n");
  EXPECT_EQ(inner_text, "inner\n");
}

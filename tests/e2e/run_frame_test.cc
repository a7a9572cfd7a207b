// The run frame seen from outside: the end-of-report lines, the blank line
// between reports, and the exit status of a normal end.
#include <gtest/gtest.h>

#include "e2e/harness.h"

TEST(RunFrame, SuccessiveReportsAreSeparatedByOneBlankLine) {
  ScratchDir dir;
  RunResult first = run_program_in(dir.path(), MTF_BINARY, {"x"}, "\nn\n");
  EXPECT_EQ(first.status, 1);
  const std::string stars(80, '*');
  EXPECT_EQ(first.report.rfind("\n         End of Report for ", 0), 0u) << first.report;
  EXPECT_NE(first.report.find(stars + "\n\n\n"), std::string::npos);

  RunResult second = run_program_in(dir.path(), MTF_BINARY, {"x"}, "\nn\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.report, first.report + "\n" + first.report);
}

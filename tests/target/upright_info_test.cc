// The upright description: the first run of "##" lines of the data file,
// shown unchanged on standard error.
#include "target/upright_info.h"

#include <gtest/gtest.h>

#include "support/child_run.h"

namespace {

TEST(UprightInfo, ShowsTheFirstRunOfDoubleHashLines) {
  struct Case {
    const char* file;
    const char* shown;
  };
  const Case cases[] = {
      {"SN\n## bars vertical\n## label on top\n2\n## second run\n",
       "## bars vertical\n## label on top\n"},
      {"# one hash\n# #spaced\n1\n", ""},
      {"SN\n# # not\n##last line", "##last line"},
      {"##a\n##b\r\n# c\n##d\n", "##a\n##b\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ScratchDir dir;
    dir.write("t.txt", c.file);
    RunResult r = run_in_child(dir, [] { print_upright_info("t.txt"); });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.shown);
    EXPECT_EQ(r.out, "");
  }
}

TEST(UprightInfo, UnopenableFileEndsTheProgram) {
  ScratchDir dir;
  // Nothing was written to the scratch directory, so the open fails because the file is missing,
  // and the system's text for that error follows the file name in the message.
  RunResult r = run_in_child(dir, [] { print_upright_info("gone.txt"); });
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "\nCould not open gone.txt\nNo such file or directory\n\n");
}

}  // namespace

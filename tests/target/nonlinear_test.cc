// The nonlinear table of bar targets: pairs stored as (gray, input value),
// sorted by gray, with comment lines passed over.
#include "target/nonlinear.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/run_state.h"
#include "support/child_run.h"
#include "tone/tone_types.h"

namespace {

// Feeds `first` as the already-read first line and `rest` as the file after
// it; returns the table as (gray, input) pairs.
std::vector<std::pair<double, double>> read_table(const char* first, const std::string& rest) {
  reset_run_state();
  FILE* fp = tmpfile();
  fputs(rest.c_str(), fp);
  rewind(fp);
  char line[81];
  snprintf(line, sizeof line, "%s", first);
  read_in_nonlinear(line, fp);
  fclose(fp);
  std::vector<std::pair<double, double>> table;
  for (int i = 0; i < rs.number_grey_pairs; i++)
    table.push_back({rs.grey_reflectance_pairs[i].gray, rs.grey_reflectance_pairs[i].reflectance});
  free_run_state();
  reset_run_state();
  return table;
}

using Table = std::vector<std::pair<double, double>>;

TEST(NonlinearTable, SortsTheHelpTextExampleByGray) {
  const Table want = {{5, 0.1}, {7, 0.12}, {9, 0.16}, {255, 1.0}};
  EXPECT_EQ(read_table("\t 0.1 \t 5.0\n", "\t 0.12 \t 7.\n\t 0.16 \t 9.\n\t 1.0 \t 255.\n"), want);
  // The same table in descending gray order, with comments between and after.
  EXPECT_EQ(read_table("1.0 255\n", "# falling\n0.16 9\n\n0.12\n7\n\r\n# end\n0.1 5\n# more\n"),
            want);
}

TEST(NonlinearTable, EdgeCases) {
  EXPECT_EQ(read_table("0.5 128\n", ""), (Table{{128, 0.5}}));
  EXPECT_EQ(read_table("0.5 128\n", "# only comments\n\n"), (Table{{128, 0.5}}));
  // A remark ends the table; the lines it cut off leave no (0, 0) points.
  EXPECT_EQ(read_table("0.5 128\n", "0.7 200 mid\n0.9 250\n"), (Table{{128, 0.5}, {200, 0.7}}));
}

TEST(NonlinearTable, FirstLineWithoutTwoNumbersIsAFormatProblem) {
  for (const char* first : {"0.5\n", "0.5 gray\n", "nan 3\n"}) {
    SCOPED_TRACE(first);
    ScratchDir dir;
    RunResult r = run_in_child(dir, [first] { read_table(first, "0.7 200\n"); });
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out.rfind("\n***  FATAL PROBLEM IN TARGET DATA FILE  ***\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace

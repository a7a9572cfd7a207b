// A scan's process lives under a limit on the memory it may add to the
// batch's: a scan that needs more is an error of its own, named as such
// with the limit, wherever its run asks for the memory (the locator, or the
// run's image with corners given), and not a process ended by a signal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/generated_target.h"

namespace {

TEST(MeasureMemoryLimit, AScanPastItIsAnErrorNamingTheLimit) {
  ScratchDir dir;
  const Generated g = generate(dir, {});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const std::vector<std::string> command = mtf_arguments(g.truth);
  std::string corners;
  for (size_t i = 2; i < 8; i++) corners += (i > 2 ? "," : "") + command[i];
  const std::string note = "(a scan's process may add at most 1 MiB of memory: raise it with --memory-limit)";
  for (const std::vector<std::string>& where :
       {std::vector<std::string>{}, {"--corners", corners, "--direction", command[8]}}) {
    SCOPED_TRACE(where.empty() ? "located" : "corners given");
    std::vector<std::string> args = {"--memory-limit", "1M"};
    args.insert(args.end(), where.begin(), where.end());
    args.push_back("t.tif");
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, args, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("mtf-measure: t.tif: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(note + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("signal"), std::string::npos) << run.err;
    EXPECT_NE(dir.read("mtf-results/t.json").find(note), std::string::npos);
  }
}

}  // namespace

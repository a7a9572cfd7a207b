// Inputs that are not regular files never hold a program up: a FIFO nobody
// writes (whose opening waits for a writer), a device that never ends and a
// folder are refused at once. The companions give one line naming the file;
// mtf says it cannot open the file, as for any file it cannot open.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "measure_support.h"
#include "support/generated_target.h"
#include "support/harness.h"

namespace {

struct Case {
  std::string program;
  std::vector<std::string> args;
  std::string err;  // the whole of standard error; for mtf, a part of it
  int status;
};

TEST(SpecialInputs, AreRefusedAtOnceByEveryProgram) {
  ScratchDir dir;
  const Generated g = generate(dir, {});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  for (const char* fifo : {"f.tif", "f.txt", "f.report.txt"})
    ASSERT_EQ(mkfifo(dir.file(fifo).c_str(), 0600), 0) << fifo;
  ASSERT_EQ(mkdir(dir.file("d.tif").c_str(), 0700), 0);
  // A device named as a scan (mtf-measure takes a bare /dev/zero for no scan).
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.tif").c_str()), 0);
  const std::vector<std::string> corners = corner_args(g.truth);
  const auto mtf = [&](const std::string& scan, const std::string& data) {
    std::vector<std::string> args = {scan, data};
    args.insert(args.end(), corners.begin(), corners.end());
    return args;
  };
  const std::string measure = "mtf-measure: ", locate = "mtf-locate: ";
  const std::string scan_refused = ": cannot read the scan: not a regular file\n";
  const std::vector<Case> cases = {
      {MTF_MEASURE_BINARY, {"--data", "t.txt", "f.tif"}, measure + "f.tif" + scan_refused, 2},
      {MTF_MEASURE_BINARY, {"--data", "t.txt", "zero.tif"}, measure + "zero.tif" + scan_refused, 2},
      {MTF_MEASURE_BINARY,
       {"--data", "f.txt", "t.tif"},
       measure + "t.tif: cannot read the target data file f.txt: not a regular file\n",
       2},
      {MTF_LOCATE_BINARY, {"f.tif", "t.txt"}, locate + "f.tif: is not a regular file\n", 2},
      {MTF_LOCATE_BINARY,
       {"--command", "f.tif", "t.txt"},
       locate + "f.tif: is not a regular file\n",
       2},
      {MTF_LOCATE_BINARY, {"/dev/zero", "t.txt"}, locate + "/dev/zero: is not a regular file\n", 2},
      {MTF_LOCATE_BINARY, {"d.tif", "t.txt"}, locate + "d.tif: is a folder\n", 2},
      {MTF_LOCATE_BINARY, {"t.tif", "f.txt"}, locate + "f.txt: is not a regular file\n", 2},
      {MTF_REPORT_BINARY,
       {"--out", "o", "f.report.txt"},
       "mtf-report: cannot read f.report.txt: not a regular file\n",
       1},
      {MTF_REPORT_BINARY,
       {"--out", "o", "/dev/zero"},
       "mtf-report: cannot read /dev/zero: not a regular file\n",
       1},
      {MTF_BINARY, mtf("f.tif", "t.txt"), "\nCould not open f.tif\nNot a regular file\n\n", 255},
      {MTF_BINARY, mtf("/dev/zero", "t.txt"), "\nCould not open /dev/zero\nNot a regular file\n\n",
       255},
      {MTF_BINARY, mtf("t.tif", "f.txt"), "\nCould not open f.txt\nNot a regular file\n\n", 255},
  };
  for (const Case& c : cases) {
    std::string line = c.program;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    const RunResult run = run_program_in(dir.path(), c.program, c.args, "", 10);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.program == MTF_BINARY)
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    else
      EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace

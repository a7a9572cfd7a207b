// A report whose numbers were damaged into values no measurement gives
// (inf, nan, numbers near the largest double, negative frequencies) must be
// refused by mtf-report with one line naming the report, its line and the
// value, never drawn: an axis stretched to such a value once drew ticks
// without end and filled the disk. Each run is held to a file-size limit
// and a time limit, so that the old fault fails the test instead of the
// machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/generated_target.h"

namespace {

// A real report of a 300 ppi target with the average columns and the
// Appendix F check, so that every column and the limit curves are drawn.
class HostileValues : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    const Generated g = generate(*dir_, {"--ppi", "300", "--noise", "0.004", "--blur", "0.6"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const RunResult mtf = run_program_in(dir_->path(), MTF_BINARY, mtf_arguments(g.truth), "ak\nn\n");
    ASSERT_EQ(mtf.status, 1) << mtf.err;
    report_ = new std::string(mtf.report);
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete report_;
  }
  static ScratchDir* dir_;
  static std::string* report_;
};
ScratchDir* HostileValues::dir_ = nullptr;
std::string* HostileValues::report_ = nullptr;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The report with word `word` (counted from 0, blank-separated) of the first
// line that starts with `start` (after the line that starts with `after`,
// when given) replaced by `value`; `line` gets that line's number.
std::string with_value(const std::string& report, const std::string& after, const std::string& start,
                       int word, const std::string& value, int* line) {
  std::vector<std::string> lines = lines_of(report);
  size_t i = 0;
  if (!after.empty())
    while (i < lines.size() && lines[i].compare(0, after.size(), after) != 0) i++;
  while (i < lines.size() && lines[i].compare(0, start.size(), start) != 0) i++;
  if (i == lines.size()) return "";
  std::string& s = lines[i];
  size_t at = s.find_first_not_of(" \t");
  for (int w = 0; w < word && at != std::string::npos; w++)
    at = s.find_first_not_of(" \t", s.find_first_of(" \t", at));
  if (at == std::string::npos) return "";
  s.replace(at, s.find_first_of(" \t", at) - at, value);
  *line = (int)i + 1;
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST_F(HostileValues, RefusedWithOneLineNamingTheValueAndNothingDrawn) {
  const std::string table = "cy/mm       Freq.", row = " ";
  const struct Case {
    const char* name;
    std::string after, start;
    int word;
    const char* value;
    const char* words;  // what the refusal names
  } cases[] = {
      {"peak inf", table, row, 3, "inf", "patch 1 of the sine table: peak MTF inf"},
      {"peak -inf", table, row, 3, "-inf", "peak MTF -inf"},
      {"peak nan", table, row, 3, "nan", "peak MTF nan"},
      {"peak 5e307", table, row, 3, "5e307", "peak MTF 5e+307"},
      {"peak 1e308", table, row, 3, "1.0e308", "peak MTF 1e+308"},
      {"peak huge negative", table, row, 3, "-1e300", "peak MTF -1e+300"},
      {"peak beyond a double", table, row, 3, "1e999", "peak MTF inf"},
      {"average inf", table, row, 4, "inf", "average MTF inf"},
      {"std dev nan", table, row, 5, "nan", "standard deviation nan"},
      {"absurd image frequency", table, row, 1, "1e300", "image frequency 1e+300"},
      {"negative target frequency", table, row, 0, "-3.000", "target frequency -3"},
      {"absurd modulation", table, row, 2, "2e7", "target modulation 2e+07"},
      {"resolution inf", "", "Scanner resolution", 7, "inf", "scanner resolution HORZ inf"},
      {"resolution negative", "", "Scanner resolution", 10, "-300.000", "scanner resolution VERT -300"},
      {"skew nan", "", "Target Skew Angle", 11, "nan", "average skew angle nan"},
      {"gray beyond a double", "", "D01 ", 3, "1e309", "density patch D01: measured gray inf"},
      {"reflectance -inf", "", "D02 ", 2, "-inf", "density patch D02: target reflectance -inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int line = 0;
    const std::string text = with_value(*report_, c.after, c.start, c.word, c.value, &line);
    ASSERT_FALSE(text.empty()) << "no such value in the report:\n" << *report_;
    ScratchDir dir;
    dir.write("hostile.txt", text);
    // 2048 blocks are a few megabytes, a hundred times what one report writes.
    const RunResult r =
        run_program_in(dir.path(), "/bin/sh",
                       {"-c", "ulimit -f 2048 && exec \"$0\" \"$@\"", MTF_REPORT_BINARY, "--out", "o",
                        "hostile.txt"},
                       "", 20);
    ASSERT_EQ(r.status, 1) << "killed by the time or size limit when -1\n" << r.err;
    EXPECT_EQ(r.err.rfind("mtf-report: hostile.txt:" + std::to_string(line) + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("is not a plausible value"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("o/t.svg"), "");
    EXPECT_EQ(dir.read("o/t.html"), "");
  }
}

}  // namespace

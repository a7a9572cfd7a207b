// From a generated target's real report to CSV and JSON: mtf-report must
// carry the numbers of mtf's sine table unchanged, whether it reads
// MTFOUT.txt or a saved standard output, and claim no verdict the saved
// report cannot back.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/mtf_arguments.h"
#include "support/sine_table.h"
#include "support/generated_target.h"

namespace {

// Drops the heading and splits each further line at its commas. Quotes get no special treatment,
// so a quoted field with a comma inside would come out as two and shift the columns after it.
// Empty text gives no rows.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);  // heading
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream cells(line);
    while (std::getline(cells, field, ',')) fields.push_back(field);
    // getline yields no field after a trailing comma: "a,b," gives only "a" and "b". The empty
    // last field is added here to keep the column count right.
    if (!line.empty() && line.back() == ',') fields.push_back("");
    rows.push_back(fields);
  }
  return rows;
}

TEST(ReportRoundTrip, CsvAndJsonHoldTheReportedNumbers) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--skew", "1", "--noise", "0.005"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  // Option "a" adds the average MTF to the table; the average and deviation columns compared below
  // need it.
  const RunResult mtf = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "a\nn\n");
  ASSERT_EQ(mtf.status, 1) << mtf.err;
  const std::vector<SineRow> rows = sine_table(mtf.out);
  // Guards the comparisons below, which would pass without checking anything on an empty table,
  // and the use of rows[0].
  ASSERT_GE(rows.size(), 5u) << mtf.out;
  for (const SineRow& row : rows) ASSERT_TRUE(row.has_average) << row.frequency;
  dir.write("saved_stdout.txt", mtf.out);

  // Both passes write to folder "r", so the row count also fails if the second conversion adds to
  // the first one's CSV instead of replacing it.
  for (const char* source : {"MTFOUT.txt", "saved_stdout.txt"}) {
    SCOPED_TRACE(source);
    const RunResult conv =
        run_program_in(dir.path(), MTF_REPORT_BINARY, {"--out", "r", source}, "");
    ASSERT_EQ(conv.status, 0) << conv.err;
    const auto csv = csv_rows(dir.read("r/t.csv"));
    ASSERT_EQ(csv.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
      SCOPED_TRACE(i);
      // Must stop the test on a short row, because the fields are then read by index up to 19.
      ASSERT_EQ(csv[i].size(), 21u);
      EXPECT_EQ(csv[i][0], "t.tif");
      EXPECT_EQ(csv[i][1], "t.txt");
      // Both sides are parsed from printed decimals, so a value rounded on the way, such as 0.87
      // for 0.873, fails.
      EXPECT_DOUBLE_EQ(std::stod(csv[i][13]), rows[i].frequency);
      EXPECT_DOUBLE_EQ(std::stod(csv[i][14]), rows[i].image_frequency);
      EXPECT_DOUBLE_EQ(std::stod(csv[i][15]), rows[i].modulation);
      EXPECT_DOUBLE_EQ(std::stod(csv[i][16]), rows[i].peak);
      EXPECT_DOUBLE_EQ(std::stod(csv[i][17]), rows[i].average);
      EXPECT_DOUBLE_EQ(std::stod(csv[i][18]), rows[i].std_dev);
      EXPECT_EQ(csv[i][19], rows[i].mark == '*' ? "true" : "false");
    }
    const std::string json = dir.read("r/t.json");
    char peak[64];
    // %g drops trailing zeros, so a peak of 0.950 is looked for as 0.95. The comma ends the number
    // and keeps 0.95 from matching 0.951.
    snprintf(peak, sizeof peak, "\"peak\": %g,", rows[0].peak);
    EXPECT_NE(json.find(peak), std::string::npos) << json;
    EXPECT_NE(json.find("\"serial_number\": \"" + g.data.serial + "\""), std::string::npos);
    EXPECT_NE(dir.read("r/t.svg").find("id=\"peak\""), std::string::npos);
  }
}

// A saved report holds no clipped pixel counts: with a spec, what would
// pass is not checked, and says why; a fail stands. A modulation typed
// wrong in the data file is named on the page and in the JSON.
TEST(ReportRoundTrip, SavedReportsVerdictAndStatedModulation) {
  struct Case {
    const char* name;
    std::vector<std::string> generator;
    const char* stated_modulation;  // the data file's, "" for the true one
    const char* options;
    const char* verdict;  // the page's verdict fact, as it opens
    bool modulation_line;
  };
  for (const Case& c :
       {Case{"PIV", {"--blur", "0.01"}, "", "j",
             "not_checked: the report does not hold the patches", false},
        Case{"no spec", {"--blur", "0.01"}, "", "", "none", false},
        Case{"fails Appendix F", {"--blur", "0.08", "--ppi", "600,610"}, "", "k", "fail", false},
        Case{"modulation typed half", {"--blur", "0.03", "--ppi", "640"}, "0.3", "", "none", true}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Generated g = generate(dir, c.generator);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    if (*c.stated_modulation) {
      ScratchDir other;
      std::vector<std::string> options = c.generator;
      options.insert(options.end(), {"--modulation", c.stated_modulation});
      ASSERT_EQ(generate(other, options).run.status, 0);
      dir.write("t.txt", other.read("t.txt"));
    }
    const RunResult mtf = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth),
                                         std::string(c.options) + "\nn\n");
    ASSERT_EQ(mtf.status, 1) << mtf.err;
    const RunResult conv = run_program_in(dir.path(), MTF_REPORT_BINARY, {"--out", "r"}, "");
    ASSERT_EQ(conv.status, 0) << conv.err;
    const std::string page = dir.read("r/t.html");
    EXPECT_NE(page.find(std::string("<dt>Verdict</dt><dd>") + c.verdict), std::string::npos) << page;
    EXPECT_EQ(page.find("PASS"), std::string::npos);
    const std::string line = std::string("the data file's modulation ") + c.stated_modulation + " at ";
    EXPECT_EQ(page.find(line) != std::string::npos, c.modulation_line) << line;
    EXPECT_EQ(dir.read("r/t.json").find("the data file's modulation ") != std::string::npos, c.modulation_line);
  }
}

TEST(ReportRoundTrip, ARunThatEndedFatallyIsNamedNotGuessed) {
  ScratchDir dir;
  const Generated g = generate(dir, {});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  // Corners far outside the scan: the run quits after its header.
  const RunResult mtf = run_program_in(
      dir.path(), MTF_BINARY, {"t.tif", "t.txt", "5000", "5000", "9000", "5000", "5000", "9000", "H"},
      "\nn\n");
  // Status 1 is the normal end of a run, so any other value confirms that this one broke off.
  ASSERT_NE(mtf.status, 1);
  // No source is named, so the converter takes MTFOUT.txt from the working folder.
  const RunResult conv = run_program_in(dir.path(), MTF_REPORT_BINARY, {"--out", "r"}, "");
  EXPECT_EQ(conv.status, 1);
  EXPECT_NE(conv.err.find("mtf-report: MTFOUT.txt:"), std::string::npos) << conv.err;
  EXPECT_EQ(dir.read("r/t.csv"), "");
}

}  // namespace

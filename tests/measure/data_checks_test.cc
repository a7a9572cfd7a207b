// mtf-measure's checks of a scan against what its data file states, and of
// the patches it measures: clipped patches marked, a data file that does
// not belong to the scan refused or named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "measure_support.h"
#include "support/test_images.h"
#include "support/generated_target.h"

namespace {

// The JSON object of the patch at `frequency` cy/mm in NAME.json, "" when
// there is none.
std::string patch_json(const std::string& json, const std::string& frequency) {
  const size_t at = json.find("{\"frequency_cy_mm\": " + frequency + ",");
  return at == std::string::npos ? "" : json.substr(at, json.find('}', at) - at + 1);
}

// A data file's text as lines, with the data lines (past comments and
// blank lines) of each patch record: name, type, x, y, width, height, then
// the density or the modulation and the frequency.
struct DataText {
  std::vector<std::string> lines;
  size_t width_line = 0;  // the target's width
  std::vector<std::vector<size_t>> records;

  explicit DataText(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<size_t> values;
    for (size_t i = 0; i < lines.size(); i++)
      if (!lines[i].empty() && lines[i][0] != '#') values.push_back(i);
    width_line = values.at(2);
    for (size_t v = 4; v + 6 < values.size();) {
      const size_t n = tolower(lines[values[v + 1]][0]) == 's' ? 8 : 7;
      records.emplace_back(values.begin() + (long)v,
                           values.begin() + (long)std::min(v + n, values.size()));
      v += n;
    }
  }
  bool sine(size_t r) const { return tolower(lines[records[r][1]][0]) == 's'; }
  std::string text() const {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
  }
};

// The data file's text with each sine patch's modulation and frequency
// replaced by what `restate` makes of them (its arguments: the modulation,
// the frequency, and the patch's place among the sine patches).
std::string restated_sines(const std::string& data,
                           const std::function<std::pair<std::string, std::string>(
                               const std::string&, const std::string&, int)>& restate) {
  DataText d(data);
  int sines = 0;
  for (size_t r = 0; r < d.records.size(); r++) {
    if (!d.sine(r)) continue;
    std::string& mod = d.lines[d.records[r][6]];
    std::string& freq = d.lines[d.records[r][7]];
    std::tie(mod, freq) = restate(mod, freq, sines++);
  }
  return d.text();
}

// A sine patch driven into black over part of its area: its row in the
// JSON, the CSV and the page says so, and a problem line names it; the
// patches around it are not marked. mtf's report stays as it is.
TEST(MeasureClipping, PatchDrivenIntoBlackIsMarked) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "600,620", "--bits", "16", "--tone", "gamma"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  clip_valleys(dir, g, "S05", 0.2);
  const std::vector<std::string> args = corner_args(g.truth);
  const RunResult run = run_program_in(
      dir.path(), MTF_MEASURE_BINARY,
      {"--html", "--corners", corners_flag(args), "--direction", args[6], "t.tif"}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string json = dir.read("mtf-results/t.json");
  const std::string clipped = patch_json(json, "5");
  ASSERT_NE(clipped, "") << json;
  EXPECT_EQ(json_value(clipped, "clipped"), "true") << clipped;
  const double fraction = atof(json_value(clipped, "clipped_fraction").c_str());
  EXPECT_GT(fraction, 0.05);
  EXPECT_LT(fraction, 0.5);
  for (const char* f : {"4", "6"}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(json_value(patch_json(json, f), "clipped"), "false");
    EXPECT_EQ(json_value(patch_json(json, f), "clipped_fraction"), "0");
  }
  char line[160];
  snprintf(line, sizeof line,
           "the patch at 5 cy/mm is clipped: %.1f %% of its pixels at gray 0; its peak reads low",
           100 * fraction);
  EXPECT_NE(json.find(std::string("\"") + line + "\""), std::string::npos) << json;
  const std::string page = dir.read("mtf-results/t.html");
  EXPECT_NE(page.find(line), std::string::npos);
  snprintf(line, sizeof line, "<td class=\"fail\">%.1f %% clipped</td>", 100 * fraction);
  EXPECT_NE(page.find(line), std::string::npos) << line;
  const std::string csv = dir.read("mtf-results/t.csv");
  EXPECT_NE(csv.find(",clipped_fraction,clipped,"), std::string::npos) << csv;
  EXPECT_EQ(dir.read("mtf-results/t.report.txt").find("clipped"), std::string::npos);
}

// A modulation typed wrong in the data file lifts every peak with no other
// sign: the page and the JSON name the data file's modulation.
TEST(MeasureStatedModulation, ImplausibleModulationIsNamed) {
  struct Case {
    const char* modulation;
    int status;
    std::string want;  // the problem line's opening, or in the error (status 2); "" for none
  };
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "720", "--modulation", "0.5", "--blur", "0.03"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const std::string right = dir.read("t.txt");
  const std::vector<std::string> args = corner_args(g.truth);
  int sines = 0;
  double lowest = 1e9;
  for (const DataPatch& p : g.data.patches)
    if (tolower(p.type) == 's') sines++, lowest = std::fmin(lowest, p.frequency);
  ASSERT_EQ(lowest, 1);
  const std::string all_low = "the data file's modulation 1e-09 at 1 cy/mm (and at " +
                              std::to_string(sines - 1) +
                              " more patches) is implausible: below 0.05";
  for (const Case& c : {Case{"0.5", 0, ""},
                        Case{"0.25", 0,
                             "the data file's modulation 0.25 at 1 cy/mm is implausible: it gives "
                             "the lowest frequency a peak MTF of 1.9"},
                        Case{"0.000000001", 2, all_low}}) {
    SCOPED_TRACE(c.modulation);
    dir.write("t.txt", restated_sines(right, [&](const std::string&, const std::string& f, int) {
                return std::make_pair(std::string(c.modulation), f);
              }));
    const RunResult run =
        run_program_in(dir.path(), MTF_MEASURE_BINARY,
                       {"--corners", corners_flag(args), "--direction", args[6], "t.tif"}, "");
    ASSERT_EQ(run.status, c.status) << run.err;
    const std::string json = dir.read("mtf-results/t.json");
    // Peaks of hundreds of millions are refused as a report: the refusal
    // names the data file's modulation.
    if (c.status == 2) {
      EXPECT_NE(json_value(json, "error").find(c.want), std::string::npos) << json;
      continue;
    }
    const size_t at = json.find("the data file's modulation");
    if (c.want.empty()) {
      EXPECT_EQ(at, std::string::npos) << json;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << json;
    EXPECT_EQ(json.compare(at, c.want.size(), c.want), 0) << json.substr(at, 200);
  }
}

// A data file of another target with the same frame is located and
// measured like the right one: its sine patches' frequencies, or the
// patches themselves, are not the scan's. The scan is refused, naming the
// data file; the right one is measured.
TEST(MeasureStatedFrequencies, WrongDataFileIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> scan;  // generator options of the scan
    std::string
        data;  // its data file: "step" one step up, else the resolution of the target it is for
    int status;
  };
  for (const Case& c :
       {Case{"right", {"--ppi", "600", "--skew", "1.2", "--bits", "16"}, "", 0},
        Case{"one step up", {"--ppi", "600", "--skew", "1.2", "--bits", "16"}, "step", 2},
        Case{"500 ppi file for the 1000 ppi target",
             {"--ppi", "1000", "--tone", "gamma"},
             "500",
             2}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Generated g = generate(dir, c.scan);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    if (c.data == "step") {
      std::vector<std::string> frequencies;
      restated_sines(dir.read("t.txt"), [&](const std::string& m, const std::string& f, int) {
        frequencies.push_back(f);
        return std::make_pair(m, f);
      });
      dir.write(
          "t.txt",
          restated_sines(dir.read("t.txt"), [&](const std::string& m, const std::string& f, int i) {
            const size_t next = (size_t)i + 1;
            return std::make_pair(m, next < frequencies.size() ? frequencies[next]
                                                               : std::to_string(std::stod(f) + 1));
          }));
    } else if (!c.data.empty()) {
      ScratchDir other;
      ASSERT_EQ(generate(other, {"--ppi", c.data}).run.status, 0);
      dir.write("t.txt", other.read("t.txt"));
    }
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"t.tif"}, "");
    EXPECT_EQ(run.status, c.status) << run.err;
    const std::string json = dir.read("mtf-results/t.json");
    const std::string error = json_value(json, "error");
    if (c.status == 0) {
      EXPECT_EQ(error, "null") << json;
      continue;
    }
    const std::string opening =
        "\"the sine patches of t.tif do not show the frequencies t.txt states (";
    EXPECT_EQ(error.compare(0, opening.size(), opening), 0) << error;
    EXPECT_NE(error.find("): is it the right data file?"), std::string::npos) << error;
    EXPECT_NE(run.err.find("do not show the frequencies t.txt states"), std::string::npos)
        << run.err;
  }
}

// A data file of a target of another design: located all the same, at a
// width and height in pixels no resolution of the scan explains. Both the
// batch and the locator refuse it naming the data file, not the corners.
TEST(MeasureLocatedTarget, TargetOfAnotherSizeIsRefusedAsTheWrongDataFile) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--ppi", "550", "--skew", "-0.7", "--rotate", "90"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  // Every x and width 15 % wider: the same patches on a wider target.
  DataText d(dir.read("t.txt"));
  const auto widen = [&](size_t line) {
    d.lines[line] = std::to_string(1.15 * std::stod(d.lines[line]));
  };
  widen(d.width_line);
  for (const std::vector<size_t>& record : d.records) widen(record[2]), widen(record[4]);
  dir.write("t.txt", d.text());

  const std::string refusal = "the target in t.tif does not match t.txt (it gives ";
  const RunResult measure = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"t.tif"}, "");
  EXPECT_EQ(measure.status, 2);
  EXPECT_NE(measure.err.find(refusal), std::string::npos) << measure.err;
  EXPECT_NE(measure.err.find("more than 5 % apart): is it the right data file?"), std::string::npos)
      << measure.err;
  EXPECT_EQ(measure.err.find("Corner points"), std::string::npos) << measure.err;
  EXPECT_NE(json_value(dir.read("mtf-results/t.json"), "error").find(refusal), std::string::npos);
  const RunResult locate = run_program_in(dir.path(), MTF_LOCATE_BINARY, {"t.tif", "t.txt"}, "");
  EXPECT_EQ(locate.status, 2);
  EXPECT_EQ(locate.out, "");
  EXPECT_EQ(locate.err.compare(0, refusal.size() + 12, "mtf-locate: " + refusal), 0) << locate.err;
}

// A located target whose patches disagree with the data file's layout:
// densities in another order, or a sine patch the scan lacks. Both the
// batch and the locator refuse it naming the data file.
TEST(MeasureLocatedTarget, PatchesThatDisagreeWithTheDataFileAreRefused) {
  using Densities = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<std::string> generator;
    std::function<Densities(Densities)> restate;  // the data file's densities, in file order
    const char* blank;                            // the sine patch painted over with paper
    const char* finding;
  };
  const char* order = "its density patches do not follow the densities it states: ";
  for (const Case& c : {
           Case{"densities in another order", {"--ppi", "600", "--skew", "1.2"},
                [](Densities d) {
                  Densities out;
                  for (size_t i = 0; i < d.size(); i++) out.push_back(d[i * 5 % d.size()]);
                  return out;
                },
                "", order},
           Case{"densities swapped in pairs", {"--invert", "--rotate", "180", "--tone", "gamma"},
                [](Densities d) {
                  for (size_t i = 0; i + 1 < d.size(); i += 2) std::swap(d[i], d[i + 1]);
                  return d;
                },
                "", order},
           Case{"two densities swapped", {"--bits", "16", "--noise", "0.005"},
                [](Densities d) {
                  std::swap(d[3], d[4]);
                  return d;
                },
                "", "its density patches do not follow the densities it states: 2 of "},
           Case{"a sine patch the scan lacks", {"--ppi", "450,470"}, nullptr, "S03",
                "it has no sine patch at 3 cy/mm, where the data file states one"},
       }) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Generated g = generate(dir, c.generator);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    if (c.restate) {
      DataText d(dir.read("t.txt"));
      Densities densities;
      for (size_t r = 0; r < d.records.size(); r++)
        if (tolower(d.lines[d.records[r][1]][0]) == 'd') densities.push_back(d.lines[d.records[r][6]]);
      densities = c.restate(densities);
      size_t k = 0;
      for (size_t r = 0; r < d.records.size(); r++)
        if (tolower(d.lines[d.records[r][1]][0]) == 'd') d.lines[d.records[r][6]] = densities[k++];
      dir.write("t.txt", d.text());
    }
    if (*c.blank) {
      const double paper = read_tiff(dir.file("t.tif")).at(2, 2);
      edit_patch(dir, g, c.blank, [paper](double, double, double) { return paper; });
    }
    const std::string refusal = std::string("the target in t.tif does not match t.txt (") + c.finding;
    const RunResult measure = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"t.tif"}, "");
    EXPECT_EQ(measure.status, 2);
    EXPECT_NE(measure.err.find(refusal), std::string::npos) << measure.err;
    EXPECT_NE(measure.err.find("): is it the right data file?"), std::string::npos) << measure.err;
    EXPECT_NE(json_value(dir.read("mtf-results/t.json"), "error").find(refusal), std::string::npos);
    const RunResult locate = run_program_in(dir.path(), MTF_LOCATE_BINARY, {"t.tif", "t.txt"}, "");
    EXPECT_EQ(locate.status, 2);
    EXPECT_EQ(locate.err.compare(0, refusal.size() + 12, "mtf-locate: " + refusal), 0) << locate.err;
  }
}

}  // namespace

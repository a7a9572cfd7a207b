// mtf-measure against mtf itself: the same report for the same inputs and
// options, and the batch's files and statuses on good and bad scans.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/harness.h"
#include "measure_support.h"
#include "page_support.h"
#include "report/report_parser.h"
#include "support/camera_files.h"
#include "support/mtf_arguments.h"
#include "support/generated_target.h"
#include "support/generator_cases.h"

namespace {

// The report without its first line, the date.
std::string without_date(const std::string& report) {
  const size_t eol = report.find('\n');
  return eol == std::string::npos ? "" : report.substr(eol + 1);
}

struct OptionSet {
  const char* name;
  std::vector<std::string> generator;  // extra generator options
  std::string mtf_input;               // mtf's answers
  std::vector<std::string> flags;      // the same for mtf-measure
  double corner_shift;                 // added to every corner (option b refines it away)
};

const std::vector<OptionSet> kOptionSets = {
    {"a", {}, "a\nn\n", {"--options", "a"}, 0},
    {"ae", {"--noise", "0.005"}, "ae\nn\n", {"--average", "--verbose"}, 0},
    {"k", {}, "k\nn\n", {"--spec", "appendix-f"}, 0},
    {"j", {"--skew", "1"}, "j\nn\n", {"--spec=piv"}, 0},
    {"b", {}, "b\nn\n", {"--refine-corners"}, 3},
    {"c 6", {}, "c\n6\nn\n", {"--curve", "6"}, 0},
    {"p 600", {"--printer", "600"}, "p\n600\nn\n", {"--printer", "600"}, 0},
    {"g", {}, "g\n1.5\nn\n", {"--camera", "1.5"}, 0},
    {"bar ae", {"--kind", "bar", "--rotate", "90"}, "ae\nn\n", {"--options", "ae"}, 0},
    {"d", {}, "d\nn\n", {"--diagnostic-image"}, 0},
};

class MeasureReport : public ::testing::TestWithParam<OptionSet> {};

TEST_P(MeasureReport, IsMtfsReport) {
  const OptionSet& c = GetParam();
  ScratchDir dir;
  const Generated g = generate(dir, c.generator);
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  std::vector<std::string> args = corner_args(g.truth);
  for (size_t i = 0; i < 6; i++) args[i] = std::to_string(std::stod(args[i]) + c.corner_shift);

  std::vector<std::string> mtf_args = {"t.tif", "t.txt"};
  mtf_args.insert(mtf_args.end(), args.begin(), args.end());
  const RunResult mtf = run_program_in(dir.path(), MTF_BINARY, mtf_args, c.mtf_input);
  ASSERT_EQ(mtf.status, 1) << mtf.err;

  std::vector<std::string> flags = {"--out", "res", "--corners", corners_flag(args),
                                    "--direction", args[6]};
  if (args.size() > 7) flags.insert(flags.end(), {"--rotation", args[7]});
  flags.insert(flags.end(), c.flags.begin(), c.flags.end());
  flags.push_back("t.tif");
  const RunResult measure = run_program_in(dir.path(), MTF_MEASURE_BINARY, flags, "");
  EXPECT_LE(measure.status, 1) << measure.err;
  EXPECT_EQ(measure.err, "");
  const std::string report = dir.read("res/t.report.txt");
  ASSERT_NE(report, "") << measure.err;
  EXPECT_EQ(without_date(report), without_date(mtf.report));
  EXPECT_EQ(report.substr(0, report.find('\n')).size(), mtf.report.substr(0, mtf.report.find('\n')).size());
}

INSTANTIATE_TEST_SUITE_P(ForEveryOptionSet, MeasureReport, ::testing::ValuesIn(kOptionSets),
                         case_name<OptionSet>);

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t eol; (eol = text.find('\n', at)) != std::string::npos; at = eol + 1)
    lines.push_back(text.substr(at, eol - at));
  return lines;
}

// One good target copied under several names beside scans that cannot be
// measured: none stops the others, each is named with its reason.
TEST(MeasureBatch, BadScansAreNamedAndTheOthersMeasured) {
  ScratchDir dir;
  const Generated g = generate(dir, {});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const std::string image = dir.read("t.tif"), data = dir.read("t.txt");
  ASSERT_EQ(system(("mkdir " + dir.file("sub")).c_str()), 0);
  for (const char* name : {"a", "sub/a", "damaged", "nodata"}) dir.write(std::string(name) + ".tif", image);
  dir.write("a.txt", data);
  dir.write("sub/a.txt", data);
  dir.write("damaged.txt", data.substr(0, data.size() / 3) + "\nnot a patch line\n");
  dir.write("notarget.tif", "this is no image");
  dir.write("notarget.txt", data);
  const std::vector<std::string> args = corner_args(g.truth);
  const RunResult run = run_program_in(
      dir.path(), MTF_MEASURE_BINARY,
      {"-j", "3", "--corners", corners_flag(args), "--direction", args[6], "--average", "a.tif",
       "sub/a.tif", "damaged.tif", "nodata.tif", "notarget.tif", "missing.tif"},
      "");
  EXPECT_EQ(run.status, 2);
  const std::string index = dir.read("mtf-results/index.html");
  EXPECT_EQ(xml_complaints(dir.file("mtf-results/index.html")), "");

  struct Want {
    const char* name;
    bool measured;
    const char* reason;  // part of the reason on stderr and in the JSON
  };
  for (const Want& w : {Want{"a", true, ""}, Want{"a-2", true, ""},
                        Want{"damaged", false, "FATAL PROBLEM IN TARGET DATA FILE"},
                        Want{"nodata", false, "cannot read the target data file nodata.txt"},
                        Want{"notarget", false, "neither TIFF, PGM, PNG nor JPEG"},
                        Want{"missing", false, "cannot read the scan: No such file or directory"}}) {
    SCOPED_TRACE(w.name);
    const std::string json = dir.read(std::string("mtf-results/") + w.name + ".json");
    EXPECT_EQ(json_value(json, "status"), w.measured ? "\"measured\"" : "\"error\"");
    EXPECT_EQ(json_value(json, "verdict"), w.measured ? "\"none\"" : "\"error\"");
    const std::string report = dir.read(std::string("mtf-results/") + w.name + ".report.txt");
    if (w.measured) {
      EXPECT_EQ(json_value(json, "error"), "null");
      // The report names the files as they were given.
      std::string same = without_date(dir.read("mtf-results/a.report.txt"));
      if (std::string(w.name) == "a-2")
        for (const char* file : {"a.tif", "a.txt"})
          for (size_t at = same.find(file); at != std::string::npos; at = same.find(file, at + 6))
            same.insert(at, "sub/");
      EXPECT_EQ(without_date(report), same);
      EXPECT_EQ(parse_reports(report).reports.size(), 1u);
      EXPECT_EQ(lines_of(dir.read(std::string("mtf-results/") + w.name + ".csv")).size(),
                parse_reports(report).reports[0].patches.size() + 1);
    } else {
      EXPECT_NE(json_value(json, "error").find(w.reason), std::string::npos) << json;
      EXPECT_NE(run.err.find(w.reason), std::string::npos) << run.err;
      EXPECT_EQ(report, "");
    }
    // The index links the page of every measured scan and gives the reason of the others.
    EXPECT_EQ(dir.read(std::string("mtf-results/") + w.name + ".html").empty(), !w.measured);
    EXPECT_NE(index.find(w.measured ? std::string("<a href=\"") + w.name + ".html\">"
                                    : std::string(w.name) + ".tif</td><td class=\"text error\""),
              std::string::npos)
        << index;
    EXPECT_NE(index.find(w.reason), std::string::npos);
  }
  const std::vector<std::string> summary = lines_of(dir.read("mtf-results/summary.csv"));
  // Each line names its scan once.
  EXPECT_NE(run.err.find("mtf-measure: missing.tif: cannot read the scan: No such file"), std::string::npos);
  EXPECT_NE(run.err.find("mtf-measure: notarget.tif is neither"), std::string::npos) << run.err;
  ASSERT_EQ(summary.size(), 7u);
  EXPECT_EQ(summary[0].rfind("scan,image,datafile,status,error,verdict,verdict_reason,spec,ppi_h,ppi_v,skew_deg,curve,lossy_compression,peak_1,", 0), 0u)
      << summary[0];
  EXPECT_EQ(summary[2].rfind("a-2,sub/a.tif,sub/a.txt,measured,,none,,,500,500,", 0), 0u) << summary[2];
  EXPECT_EQ(summary[3].rfind("damaged,damaged.tif,damaged.txt,error,", 0), 0u) << summary[3];
  EXPECT_NE(summary[3].find(",error,\"***  FATAL PROBLEM IN TARGET DATA FILE"), std::string::npos) << summary[3];
  EXPECT_NE(index.find("6 scans: 0 pass, 0 fail, 0 not_checked, 2 none, 4 error."), std::string::npos);
  EXPECT_EQ(dir.read("MTFOUT.txt"), "");
}

// The diagnostic image as a viewer shows it: the colours of its palette.
RgbImage palette_tiff_colours(const std::string& path) {
  RgbImage out;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return out;
  uint32_t w = 0, h = 0;
  uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
    std::vector<unsigned char> line((size_t)TIFFScanlineSize(tif));
    for (uint32_t y = 0; y < h && TIFFReadScanline(tif, line.data(), y, 0) == 1; y++)
      for (uint32_t x = 0; x < w; x++)
        for (const uint16_t* map : {r, g, b}) out.rgb.push_back((unsigned char)(map[line[x]] >> 8));
    out.width = (int)w, out.height = (int)h;
  }
  TIFFClose(tif);
  return out;
}

// The page's picture is the run's diagnostic image the way the scan lies,
// shrunk to 1200 pixels on its long side: the same whether option d writes
// NAME_box.tif or not, and no page at all with --no-html.
TEST(MeasurePage, PictureIsTheDiagnosticImageShrunk) {
  for (const auto& scan : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"upright", {}}, {"turned", {"--rotate", "90"}}, {"half turned", {"--rotate", "180"}},
           {"turned back", {"--rotate", "270"}}}) {
    SCOPED_TRACE(scan.first);
    ScratchDir dir;
    ASSERT_EQ(generate(dir, scan.second).run.status, 0);
    for (const std::vector<std::string>& flags :
         {std::vector<std::string>{"--out", "d", "--diagnostic-image", "t.tif"},
          {"--out", "plain", "t.tif"}, {"--out", "none", "--no-html", "t.tif"}}) {
      const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, flags, "");
      ASSERT_EQ(run.status, 0) << run.err;
    }
    const RgbImage box = palette_tiff_colours(dir.file("d/t_box.tif"));
    ASSERT_GT(std::max(box.width, box.height), 1200) << "the sample scan is larger than the picture";
    const RgbImage want = downscaled(box, 1200);
    const std::string png = embedded_png(dir.read("d/t.html"));
    const RgbImage picture = decode_png(png);
    EXPECT_EQ(std::max(picture.width, picture.height), 1200);
    EXPECT_EQ(picture.width, want.width);
    EXPECT_EQ(picture.height, want.height);
    EXPECT_TRUE(picture.rgb == want.rgb) << "the picture is not the diagnostic image";

    EXPECT_EQ(dir.read("plain/t_box.tif"), "");
    EXPECT_EQ(embedded_png(dir.read("plain/t.html")), png);
    for (const char* page : {"plain/t.html", "plain/index.html"})
      EXPECT_EQ(xml_complaints(dir.file(page)), "");
    EXPECT_NE(dir.read("none/t.json"), "");
    EXPECT_EQ(dir.read("none/t.html"), "");
    EXPECT_EQ(dir.read("none/index.html"), "");
  }
}

// The value of `key` in the first object of a JSON text as mtf-measure
// writes it, unquoted; "null" stays "null".
std::string json_text(const std::string& json, const std::string& key) {
  std::string v = json_value(json, key);
  return v.size() >= 2 && v[0] == '"' ? v.substr(1, v.size() - 2) : v;
}

// The cells of a CSV line, quoted ones unquoted.
std::vector<std::string> csv_cells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); i++) {
    const char ch = line[i];
    if (ch == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
      cells.back() += line[++i];
    else if (ch == '"')
      quoted = !quoted;
    else if (ch == ',' && !quoted)
      cells.emplace_back();
    else
      cells.back() += ch;
  }
  return cells;
}

// The cell of `column` in the second line of a CSV text whose cells hold no line break.
std::string csv_cell(const std::string& csv, const std::string& column) {
  const std::vector<std::string> lines = lines_of(csv);
  if (lines.size() < 2) return "?";
  const std::vector<std::string> head = csv_cells(lines[0]), row = csv_cells(lines[1]);
  for (size_t i = 0; i < head.size() && i < row.size(); i++)
    if (head[i] == column) return row[i];
  return "?";
}

// One verdict in every output of the scan and the batch, and the exit
// status from it: a spec the scan was not checked against (skew beyond its
// limit), or whose pass cannot stand (a clipped patch, lossy compression),
// is no pass, whatever the table would say; a fail stands on the patches
// that are not clipped.
struct VerdictCase {
  const char* name;
  std::vector<std::string> generator, flags;
  const char* clip;  // the sine patch driven into black, "" for none
  int status;
  const char* verdict;
  const char* reason;  // the verdict's reason; "" for none
};

const char* const kSkewReason = "the limits are not applied above 3 degrees of skew";
const char* const kClipReason = "the patch at 5 cy/mm is clipped, so its peak reads low";
const char* const kLossyReason =
    "lossy JPEG compression alters the measured MTF: the result is not a certification measurement";

const std::vector<VerdictCase> kVerdictCases = {
    {"no spec", {"--blur", "0.08"}, {}, "", 0, "none", ""},
    {"sharp passes", {"--blur", "0.01"}, {"--spec", "appendix-f"}, "", 0, "pass", ""},
    {"blurred fails", {"--blur", "0.08"}, {"--spec", "appendix-f"}, "", 1, "fail", ""},
    {"skewed, PIV", {"--blur", "0.12", "--skew", "8"}, {"--spec", "piv"}, "", 1, "not_checked", kSkewReason},
    {"skewed the other way, Appendix F",
     {"--blur", "0.12", "--skew", "-8", "--direction", "V"},
     {"--spec", "appendix-f"},
     "",
     1,
     "not_checked",
     kSkewReason},
    {"skewed, no spec", {"--skew", "8"}, {}, "", 0, "none", ""},
    {"sharp but clipped, PIV", {"--blur", "0.01"}, {"--spec", "piv"}, "S05", 1, "not_checked", kClipReason},
    {"clipped, no spec", {"--blur", "0.01"}, {}, "S05", 0, "none", ""},
    {"blurred and clipped fails", {"--blur", "0.08"}, {"--spec", "appendix-f"}, "S05", 1, "fail", ""},
    {"lossy, PIV", {"--blur", "0.02", "--format", "jpeg"}, {"--spec", "piv"}, "", 1, "not_checked",
     kLossyReason},
};

class MeasureVerdict : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(MeasureVerdict, StatusAndVerdictAgreeInEveryOutput) {
  const VerdictCase& c = GetParam();
  ScratchDir dir;
  const Generated g = generate(dir, c.generator);
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  if (*c.clip) clip_valleys(dir, g, c.clip, 0.2);
  std::vector<std::string> flags = {g.image_path.substr(g.image_path.rfind('/') + 1)};
  flags.insert(flags.end(), c.flags.begin(), c.flags.end());
  const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, flags, "");
  EXPECT_EQ(run.status, c.status) << run.err;
  const std::string json = dir.read("mtf-results/t.json");
  const std::string want_reason = *c.reason ? c.reason : "null";
  EXPECT_EQ(json_text(json, "verdict"), c.verdict);
  EXPECT_EQ(json_text(json, "verdict_reason"), want_reason);
  EXPECT_EQ(json_text(dir.read("mtf-results/summary.json"), "verdict"), c.verdict);
  EXPECT_EQ(json_text(dir.read("mtf-results/summary.json"), "verdict_reason"), want_reason);
  const std::string summary = dir.read("mtf-results/summary.csv");
  EXPECT_EQ(csv_cell(summary, "verdict"), c.verdict);
  EXPECT_EQ(csv_cell(summary, "verdict_reason"), c.reason);
  const bool failed = std::string(c.verdict) == "fail";
  EXPECT_EQ(json.find("\"pass\": false") != std::string::npos, failed) << json;
  EXPECT_EQ(json.find("\"pass\": true") != std::string::npos, std::string(c.verdict) == "pass");
  EXPECT_EQ(dir.read("mtf-results/t.report.txt").find("outside spec") != std::string::npos, failed);
  const std::string page = dir.read("mtf-results/t.html");
  EXPECT_NE(page.find(std::string("<dt>Verdict</dt><dd>") + c.verdict + (*c.reason ? ": " : "") + c.reason +
                      "</dd>"),
            std::string::npos);
  EXPECT_NE(dir.read("mtf-results/index.html").find(std::string("<b>") + c.verdict + "</b>: "),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(MeasureBatch, MeasureVerdict, ::testing::ValuesIn(kVerdictCases),
                         case_name<VerdictCase>);

// The skew of every output has mtf-locate's sign, positive for a target
// turned clockwise on the screen, whichever way the scan lies and the
// waves run.
TEST(MeasureBatch, SkewHasMtfLocatesSign) {
  struct Case {
    std::vector<std::string> generator;
    double skew;
  };
  for (const Case& c : {Case{{"--skew", "-8"}, -8}, Case{{"--skew", "2.5", "--rotate", "180"}, 2.5},
                        Case{{"--skew", "-3", "--rotate", "90", "--direction", "V"}, -3},
                        Case{{"--skew", "1.5", "--rotate", "270", "--direction", "V", "--ppi", "380,420"}, 1.5}}) {
    SCOPED_TRACE(c.skew);
    ScratchDir dir;
    ASSERT_EQ(generate(dir, c.generator).run.status, 0);
    const RunResult locate = run_program_in(dir.path(), MTF_LOCATE_BINARY, {"--json", "t.tif", "t.txt"}, "");
    ASSERT_EQ(locate.status, 0) << locate.err;
    const double located = atof(json_value(locate.out, "skew_deg").c_str());
    EXPECT_NEAR(located, c.skew, 0.01);
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"t.tif"}, "");
    ASSERT_EQ(run.status, 0) << run.err;
    const double measured = atof(json_value(dir.read("mtf-results/t.json"), "skew_deg").c_str());
    EXPECT_NEAR(measured, located, 0.01);
    EXPECT_EQ(csv_cell(dir.read("mtf-results/summary.csv"), "skew_deg"), json_value(dir.read("mtf-results/t.json"), "skew_deg"));
    char average[64];
    snprintf(average, sizeof average, "average %.3f degrees", measured);
    EXPECT_NE(dir.read("mtf-results/t.html").find(average), std::string::npos) << average;
  }
}

// A camera image holding a generated TIFF's values gives mtf's report of the
// TIFF, but for the file name; camera images that cannot be measured are
// those scans' errors.
TEST(MeasureCameraImages, PngGivesTheTiffsReportAndBadOnesAreErrors) {
  ScratchDir dir;
  const Generated g = generate(dir, {});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const GrayImage tiff = read_tiff(g.image_path);
  ASSERT_GT(tiff.width, 0);
  write_test_png(dir.file("t.png"),
                 gray_as_camera_pixels(tiff.value, tiff.width, tiff.height, tiff.bits, 4), 8);
  write_file_prefix(dir.file("t.png"), dir.file("cut.png"), 5000);
  CameraPixels cmyk;
  cmyk.cols = cmyk.rows = 16;
  cmyk.channels = 4;
  cmyk.samples.assign(16 * 16 * 4, 90);
  write_test_jpeg(dir.file("cmyk.jpg"), cmyk, 90);
  const std::vector<std::string> args = corner_args(g.truth);
  const RunResult mtf = run_program_in(dir.path(), MTF_BINARY, mtf_arguments(g.truth), "a\nn\n");
  ASSERT_EQ(mtf.status, 1) << mtf.err;

  const RunResult run = run_program_in(
      dir.path(), MTF_MEASURE_BINARY,
      {"--data", "t.txt", "--corners", corners_flag(args), "--direction", args[6], "--average",
       "t.png", "cut.png", "cmyk.jpg"},
      "");
  EXPECT_EQ(run.status, 2);
  std::string want = without_date(mtf.report);
  for (size_t at; (at = want.find("t.tif")) != std::string::npos;) want.replace(at, 5, "t.png");
  EXPECT_EQ(without_date(dir.read("mtf-results/t.report.txt")), want);
  EXPECT_EQ(json_value(dir.read("mtf-results/t.json"), "status"), "\"measured\"");
  for (const char* bad : {"cut.png: the PNG file is damaged or cut short",
                          "cmyk.jpg: a CMYK JPEG cannot be measured"}) {
    const std::string name = std::string(bad).substr(0, std::string(bad).find('.'));
    SCOPED_TRACE(name);
    const std::string json = dir.read("mtf-results/" + name + ".json");
    EXPECT_EQ(json_value(json, "status"), "\"error\"");
    EXPECT_NE(json.find(bad), std::string::npos) << json;
    EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    // Its line names the file once.
    const size_t at = run.err.find(bad);
    const size_t from = run.err.rfind('\n', at) + 1;  // npos + 1 on the first line
    const std::string line = run.err.substr(from, run.err.find('\n', at) - from);
    const std::string file = std::string(bad).substr(0, std::string(bad).find(':'));
    EXPECT_EQ(line.find(file), line.rfind(file)) << line;
  }
}

// A scan stored with lossy compression is named so in its JSON, the summary
// and its page, and with a spec asked it is not checked; the same values
// stored losslessly pass.
TEST(MeasureCameraImages, LossyScansAreNamedAndNotChecked) {
  ScratchDir dir;
  const Generated g = generate(dir, {"--blur", "0.01", "--ppi", "500,502", "--skew", "0.7"});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const GrayImage tiff = read_tiff(g.image_path);
  ASSERT_EQ(tiff.bits, 8);
  const CameraPixels px = gray_as_camera_pixels(tiff.value, tiff.width, tiff.height, 8, 1);
  write_test_png(dir.file("lossless.png"), px, 8);
  write_test_jpeg(dir.file("photo.jpg"), px, 95);
  const std::string note = "lossy JPEG compression alters the measured MTF: the result is not a certification measurement";
  struct Case {
    const char* name;
    bool lossy;
  };
  for (const std::vector<std::string>& spec : {std::vector<std::string>{"--spec", "piv"}, {}}) {
    SCOPED_TRACE(spec.empty() ? "no spec" : "PIV");
    std::vector<std::string> flags = {"--data", "t.txt", "--out", spec.empty() ? "plain" : "piv"};
    flags.insert(flags.end(), spec.begin(), spec.end());
    for (const char* scan : {"lossless.png", "photo.jpg"}) flags.push_back(scan);
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, flags, "");
    EXPECT_EQ(run.status, spec.empty() ? 0 : 1) << run.err;
    const std::string out = flags[3] + "/";
    for (const Case& c : {Case{"lossless", false}, Case{"photo", true}}) {
      SCOPED_TRACE(c.name);
      const std::string json = dir.read(out + c.name + ".json");
      ASSERT_EQ(json_text(json, "status"), "measured") << json;
      EXPECT_EQ(json_text(json, "lossy_compression"), c.lossy ? "JPEG" : "null");
      const std::string verdict = spec.empty() ? "none" : c.lossy ? "not_checked" : "pass";
      EXPECT_EQ(json_text(json, "verdict"), verdict);
      EXPECT_EQ(json_text(json, "verdict_reason"), c.lossy && !spec.empty() ? note : "null");
      EXPECT_EQ(json.find(note + "\"]") != std::string::npos, c.lossy) << "the last problem line";
      EXPECT_EQ(json.find("\"pass\": true") != std::string::npos, verdict == "pass");
      const std::string page = dir.read(out + c.name + ".html");
      EXPECT_EQ(page.find("<p class=\"warning\">L" + note.substr(1) + ".</p>") != std::string::npos, c.lossy);
      EXPECT_EQ(page.find("<li>" + std::string(c.name)) != std::string::npos, c.lossy) << "the problem list";
    }
    const std::string summary = dir.read(out + "summary.csv");
    EXPECT_NE(summary.find(",lossy_compression,"), std::string::npos);
    EXPECT_EQ(csv_cell(summary, "verdict"), spec.empty() ? "none" : "pass") << "the PNG's row";
  }
}

// The device estimate stands beside the certified peak: per patch with its
// standard error, its MTF50 for the scan, its curve in the plot and the
// page, and null with the reason on a bar target.
TEST(MeasureDevice, DeviceMtfBesideThePeak) {
  for (const char* kind : {"sine", "bar"}) {
    SCOPED_TRACE(kind);
    ScratchDir dir;
    const Generated g = generate(dir, {"--kind", kind});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const std::vector<std::string> args = corner_args(g.truth);
    std::vector<std::string> flags = {"--corners", corners_flag(args), "--direction", args[6]};
    if (std::string(kind) == "bar")
      flags.insert(flags.end(), {"--rotation", g.truth.item.at("rotation_argument").at(0)});
    flags.push_back("t.tif");
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, flags, "");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string json = dir.read("mtf-results/t.json");
    const std::string csv = dir.read("mtf-results/t.csv");
    EXPECT_NE(csv.find(",device_mtf,device_mtf_se,device_mtf_note\n"), std::string::npos) << csv;
    if (std::string(kind) == "bar") {
      EXPECT_EQ(json_value(json, "device_mtf"), "null");
      EXPECT_EQ(json_value(json, "device_mtf_note"), "\"bar target\"");
      EXPECT_EQ(json_value(json, "device_mtf50_cy_mm"), "null");
      continue;
    }
    // The first patch, 1 cy/mm, and the falling curve's 0.5 crossing
    // between 5 and 7 cy/mm.
    const double device = atof(g.truth.patches.at(0).at(3).c_str());
    EXPECT_NEAR(atof(json_value(json, "device_mtf").c_str()), device, 0.005) << json;
    EXPECT_GT(atof(json_value(json, "device_mtf_se").c_str()), 0);
    EXPECT_EQ(json_value(json, "device_mtf_note"), "null");
    const double mtf50 = atof(json_value(json, "device_mtf50_cy_mm").c_str());
    EXPECT_GT(mtf50, 5);
    EXPECT_LT(mtf50, 7);
    // The plot draws every fitted patch on the device curve.
    const std::string svg = dir.read("mtf-results/t.svg");
    EXPECT_NE(svg.find("device MTF (sine fit, not certified)"), std::string::npos);
    size_t dots = 0;
    for (size_t at = svg.find("class=\"device\""); at != std::string::npos;
         at = svg.find("class=\"device\"", at + 1))
      dots++;
    EXPECT_EQ(dots, g.truth.patches.size()) << "all 9 lie below the Nyquist 9.8 cy/mm";
    // The page holds the same plot, and its table the first patch's
    // estimate with the standard error the JSON gives.
    const std::string page = dir.read("mtf-results/t.html");
    EXPECT_NE(page.find("device MTF (sine fit, not certified)"), std::string::npos);
    char cell[64];
    snprintf(cell, sizeof cell, "%.4f<br/><small>&#177;&#160;%.4f</small>", atof(json_value(json, "device_mtf").c_str()),
             atof(json_value(json, "device_mtf_se").c_str()));
    EXPECT_NE(page.find(cell), std::string::npos) << cell;
  }
}

// A patch whose modulation the blur has taken, with or without noise over
// it, says on the page and in the JSON problems that its aliasing mark
// cannot be judged; patches with their wave left say nothing of it.
struct UnjudgedCase {
  const char* name;
  std::vector<std::string> generator;
};

const std::vector<UnjudgedCase> kUnjudgedCases = {
    {"blurred away", {"--blur", "0.2"}},
    {"blurred away under noise", {"--blur", "0.2", "--noise", "0.01", "--tone", "gamma"}},
    {"sharp, noisy", {"--noise", "0.005", "--ppi", "620,600"}},
};

class MeasureUnjudged : public ::testing::TestWithParam<UnjudgedCase> {};

TEST_P(MeasureUnjudged, PatchesWithoutModulationLeaveTheAliasingMarkUnjudged) {
  const UnjudgedCase& c = GetParam();
  ScratchDir dir;
  const Generated g = generate(dir, c.generator);
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"t.tif"}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  // Gone: a true MTF below 0.005; a patch above 0.03 keeps its wave.
  std::string gone;
  size_t count = 0;
  for (const std::vector<std::string>& patch : g.truth.patches) {
    const double truth = atof(patch.at(3).c_str());
    ASSERT_TRUE(truth < 0.005 || truth > 0.03) << "no patch in between";
    if (truth > 0.03) continue;
    char f[32];
    snprintf(f, sizeof f, "%.3f", atof(patch.at(1).c_str()));
    gone += (gone.empty() ? "" : ", ") + std::string(f);
    count++;
  }
  const std::string json = dir.read("mtf-results/t.json");
  const size_t line = json.find("\"No modulation left at ");
  EXPECT_EQ(line != std::string::npos, count > 0) << json;
  if (count > 0) {
    EXPECT_EQ(json.find("\"No modulation left at " + gone + " cy/mm ("), line) << json;
  }
  const std::string page = dir.read("mtf-results/t.html");
  size_t cells = 0;
  for (size_t at = page.find("cannot be judged: no modulation left"); at != std::string::npos;
       at = page.find("cannot be judged: no modulation left", at + 1))
    cells++;
  EXPECT_EQ(cells, count);
  EXPECT_EQ(page.find("No modulation left at") != std::string::npos, count > 0);
}

INSTANTIATE_TEST_SUITE_P(MeasureDevice, MeasureUnjudged, ::testing::ValuesIn(kUnjudgedCases),
                         case_name<UnjudgedCase>);

// A JPEG drops what its rounding of the DCT coefficients leaves below half
// a step: at quality 75 the device estimate at 1000 ppi is off by up to
// 0.03 at the highest frequencies, which the fit's residuals cannot show.
// The standard error carries the rounding the file states; a PNG of the
// same scan carries none.
TEST(MeasureDevice, JpegRoundingIsInTheStandardError) {
  std::vector<std::vector<double>> se;
  for (const char* format : {"jpeg", "png"}) {
    SCOPED_TRACE(format);
    ScratchDir dir;
    const Generated g = generate(dir, {"--format", format, "--quality", "75", "--tone", "srgb",
                                       "--ppi", "1000", "--noise", "0.005"});
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const std::vector<std::string> args = corner_args(g.truth);
    const RunResult run = run_program_in(
        dir.path(), MTF_MEASURE_BINARY,
        {"--corners", corners_flag(args), "--direction", args[6],
         g.truth.item.at("image").at(0)},
        "");
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream csv(dir.read(std::string("mtf-results/t.csv")));
    std::string line;
    std::getline(csv, line);
    const auto cells = [](const std::string& row) {
      std::vector<std::string> field;
      std::istringstream in(row);
      for (std::string cell; std::getline(in, cell, ',');) field.push_back(cell);
      return field;
    };
    const std::vector<std::string> head = cells(line);
    const auto column = [&](const char* name) {
      return size_t(std::find(head.begin(), head.end(), name) - head.begin());
    };
    const size_t frequency = column("frequency_cy_mm"), mtf = column("device_mtf"),
                 mtf_se = column("device_mtf_se");
    ASSERT_LT(std::max({frequency, mtf, mtf_se}), head.size()) << line;
    se.emplace_back();
    const double limit = 0.9 * 1000 / 50.8;
    for (size_t i = 0; std::getline(csv, line) && i < g.truth.patches.size(); i++) {
      const std::vector<std::string> field = cells(line);
      ASSERT_LT(std::max({frequency, mtf, mtf_se}), field.size()) << line;
      const double f = atof(field[frequency].c_str());
      if (f > limit) continue;
      SCOPED_TRACE(testing::Message() << f << " cy/mm");
      const double error = std::fabs(atof(field[mtf].c_str()) - atof(g.truth.patches[i][3].c_str()));
      se.back().push_back(atof(field[mtf_se].c_str()));
      EXPECT_LE(error, 2 * se.back().back());
    }
  }
  ASSERT_EQ(se[0].size(), se[1].size());
  ASSERT_FALSE(se[0].empty());
  // At the highest frequency the rounding outweighs the rest.
  EXPECT_GT(se[0].back(), 2 * se[1].back());
}

// Frequencies in pixels, from the generator's truth: a sine of f cycles/mm
// on the target spans ppi / 25.4 / f pixels whatever the scale (here a
// camera's that the report rounds), along the target's width however the
// scan is turned; line widths per picture height count two a cycle over the
// stored image's rows. The corners give them, typed or located: only the
// image-plane frequency needs the camera's scale.
TEST(MeasureCamera, CyclesPerPixelAndLineWidthsPerPictureHeight) {
  struct Case {
    const char* name;
    std::vector<std::string> generator, flags;
    bool located;
  };
  const std::vector<Case> cases = {
      {"camera", {"--ppi", "400,415"}, {"--camera", "2.37"}, false},
      {"camera, turned scan", {"--ppi", "400,415", "--direction", "V"}, {"--camera", "2.37"}, false},
      {"scanner", {"--ppi", "480"}, {}, false},
      {"scanner, located in a turned scan", {"--ppi", "530", "--rotate", "90"}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Generated g = generate(dir, c.generator);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    const bool camera = !c.flags.empty();
    const std::vector<std::string> args = corner_args(g.truth);
    std::vector<std::string> flags = {"--corners", corners_flag(args), "--direction", args[6]};
    if (c.located) flags.clear();
    flags.insert(flags.end(), c.flags.begin(), c.flags.end());
    flags.push_back("t.tif");
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, flags, "");
    ASSERT_EQ(run.status, 0) << run.err;
    const double px_per_mm = g.truth.number("ppi", 0) / 25.4;  // along the target's width
    const double rows = g.truth.number("scan_size", 1);
    const double scale = camera ? 2.37 : 1;

    const std::string json = dir.read("mtf-results/t.json");
    std::vector<std::vector<std::string>> csv;
    for (const std::string& line : lines_of(dir.read("mtf-results/t.csv"))) {
      csv.emplace_back();
      std::istringstream row(line);
      for (std::string cell; std::getline(row, cell, ',');) csv.back().push_back(cell);
    }
    ASSERT_EQ(csv.size(), g.truth.patches.size() + 1);
    const std::vector<std::string> heading = {"frequency_cy_mm",       "image_frequency_cy_mm",
                                              "image_frequency_cy_px", "image_frequency_lw_ph",
                                              "target_modulation",     "peak"};
    ASSERT_GE(csv[0].size(), heading.size());
    EXPECT_EQ(std::vector<std::string>(csv[0].begin(), csv[0].begin() + 6), heading);
    // The peak values' 0.5 crossing, interpolated here from the table.
    double mtf50 = 0, previous_f = 0, previous_peak = 1;
    for (size_t i = 0; i < g.truth.patches.size(); i++) {
      const std::vector<std::string>& cells = csv[i + 1];
      ASSERT_GE(cells.size(), heading.size());
      const double f = atof(g.truth.patches[i].at(1).c_str());
      SCOPED_TRACE(f);
      EXPECT_NEAR(atof(cells[1].c_str()), scale * f, 0.0005) << "image frequency";
      const double peak = atof(cells[5].c_str());
      if (mtf50 == 0 && peak <= 0.5 && i > 0)
        mtf50 = scale *
                (previous_f + (previous_peak - 0.5) / (previous_peak - peak) * (f - previous_f));
      previous_f = f;
      previous_peak = peak;
      const double cy_px = f / px_per_mm;
      EXPECT_NEAR(atof(cells[2].c_str()), cy_px, 3e-4 * cy_px);
      EXPECT_NEAR(atof(cells[3].c_str()), 2 * cy_px * rows, 3e-4 * 2 * cy_px * rows);
    }
    EXPECT_EQ(json_value(json, "image_frequency_cy_px"), csv[1][2]) << "first patch";
    EXPECT_EQ(json_value(json, "image_frequency_lw_ph"), csv[1][3]);
    ASSERT_GT(mtf50, 0) << "the generated curve falls below 0.5";
    EXPECT_NEAR(atof(json_value(json, "mtf50_cy_mm").c_str()), mtf50, 1e-4 * mtf50) << json;
    EXPECT_GT(atof(json_value(json, "device_mtf50_cy_mm").c_str()), 0) << json;
    for (const std::string figure : {"mtf50", "device_mtf50"}) {
      SCOPED_TRACE(figure);
      const double cy_px = atof(json_value(json, figure + "_cy_mm").c_str()) / scale / px_per_mm;
      EXPECT_NEAR(atof(json_value(json, figure + "_cy_px").c_str()), cy_px, 3e-4 * cy_px) << json;
      EXPECT_NEAR(atof(json_value(json, figure + "_lw_ph").c_str()), 2 * cy_px * rows,
                  3e-4 * 2 * cy_px * rows)
          << json;
    }
  }
}

// Without --corners each scan's target is located: its values are those
// measured at the generator's true corners (with its polarity option, for an
// inverted target), and a scan whose target is not found is an error with the
// locator's reason that does not stop the others.
TEST(MeasureBatch, LocatedTargetsMeasureAsAtTheTrueCorners) {
  struct Scan {
    const char* name;
    std::vector<std::string> generator;
  };
  const std::vector<Scan> good = {{"upright", {}},
                                  {"turned", {"--rotate", "90", "--skew", "2", "--invert"}}};
  ScratchDir dir;
  std::vector<GroundTruth> truths;
  for (const Scan& s : good) {
    ScratchDir gen;
    const Generated g = generate(gen, s.generator);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    dir.write(std::string(s.name) + ".tif", gen.read("t.tif"));
    dir.write(std::string(s.name) + ".txt", gen.read("t.txt"));
    truths.push_back(g.truth);
  }
  // A sine scan beside a bar target's data file: no such target in it.
  ScratchDir bars;
  ASSERT_EQ(generate(bars, {"--kind", "bar"}).run.status, 0);
  dir.write("wrong.tif", dir.read("upright.tif"));
  dir.write("wrong.txt", bars.read("t.txt"));

  const RunResult run =
      run_program_in(dir.path(), MTF_MEASURE_BINARY, {"upright.tif", "turned.tif", "wrong.tif"}, "");
  EXPECT_EQ(run.status, 2);
  const std::string wrong = dir.read("mtf-results/wrong.json");
  EXPECT_EQ(json_value(wrong, "status"), "\"error\"");
  EXPECT_NE(json_value(wrong, "error").find("no bar target of wrong.txt found"), std::string::npos) << wrong;
  EXPECT_NE(run.err.find("no bar target of wrong.txt found"), std::string::npos) << run.err;

  for (size_t k = 0; k < good.size(); k++) {
    const std::string name = good[k].name;
    SCOPED_TRACE(name);
    // The reference is measured at the true corners as the generator's own
    // command gives them, with three decimals: on the turned target a
    // ten-thousandth of a pixel more moves every peak by 0.003 in mtf too.
    std::vector<std::string> args = corner_args(truths[k]);
    for (size_t i = 0; i < 6; i++) {
      char three[40];
      snprintf(three, sizeof three, "%.3f", std::stod(args[i]));
      args[i] = three;
    }
    std::vector<std::string> flags = {"--out", "truth", "--corners", corners_flag(args), "--direction", args[6]};
    if (truths[k].item.at("reverse_polarity_option").at(0) == "1") flags.push_back("--reverse-polarity");
    flags.push_back(name + ".tif");
    const RunResult at_truth = run_program_in(dir.path(), MTF_MEASURE_BINARY, flags, "");
    ASSERT_EQ(at_truth.status, 0) << at_truth.err;

    const std::string json = dir.read("mtf-results/" + name + ".json");
    EXPECT_EQ(json_value(json, "status"), "\"measured\"") << json;
    EXPECT_EQ(json_value(json, "located"), "true");
    EXPECT_EQ(json_value(json, "direction"), "\"" + args[6] + "\"");
    const ParsedReports located = parse_reports(dir.read("mtf-results/" + name + ".report.txt"));
    const ParsedReports truth = parse_reports(dir.read("truth/" + name + ".report.txt"));
    ASSERT_EQ(located.reports.size(), 1u);
    ASSERT_EQ(truth.reports.size(), 1u);
    const auto& got = located.reports[0].patches;
    const auto& want = truth.reports[0].patches;
    ASSERT_FALSE(want.empty());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(got[i].peak, want[i].peak, 0.003) << i;
  }
}

// The wrong direction letter gives resolutions far apart: refused, with the
// reason, instead of a plausible-looking table. Resolutions as far apart
// that the file states and the corners confirm are the scanner's own: the
// scan is measured, by mtf too, with no line on its geometry.
TEST(MeasureBatch, ImpossibleGeometryIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> generator;
    bool swap_direction;
    const char* refusal;  // "" when measured
  };
  for (const Case& c : {Case{"wrong direction", {}, true, "t.tif: refused: "},
                        Case{"300 x 600 ppi stated", {"--ppi", "300,600"}, false, ""},
                        Case{"600 x 300 ppi stated, turned", {"--ppi", "600,300", "--direction", "V"}, false, ""}}) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const Generated g = generate(dir, c.generator);
    ASSERT_EQ(g.run.status, 0) << g.run.err;
    std::vector<std::string> args = corner_args(g.truth);
    if (c.swap_direction) args[6] = args[6] == "H" ? "V" : "H";
    const RunResult run = run_program_in(
        dir.path(), MTF_MEASURE_BINARY, {"--corners", corners_flag(args), "--direction", args[6], "t.tif"}, "");
    const std::string json = dir.read("mtf-results/t.json");
    if (*c.refusal) {
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
      EXPECT_NE(json_value(json, "error").find("refused: "), std::string::npos) << json;
      EXPECT_EQ(dir.read("mtf-results/t.report.txt"), "");
      continue;
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json_value(json, "status"), "\"measured\"") << json;
    std::vector<std::string> mtf_args = {"t.tif", "t.txt"};
    mtf_args.insert(mtf_args.end(), args.begin(), args.end());
    const RunResult mtf = run_program_in(dir.path(), MTF_BINARY, mtf_args, "\nn\n");
    ASSERT_EQ(mtf.status, 1) << mtf.err;
    EXPECT_EQ(mtf.report.find("Corner points give"), std::string::npos) << mtf.report;
  }
}

TEST(MeasureCommandLine, WrongOnesAreRefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{}, "no scan given"},
      {{"--corners", "1,2,3", "--direction", "H", "x.tif"}, "--corners needs six numbers"},
      {{"--corners", "1,2,3,4,5,6", "x.tif"}, "--corners needs --direction H or V"},
      {{"--direction", "H", "x.tif"}, "--direction and --rotation go with --corners"},
      {{"--rotation", "9", "x.tif"}, "--direction and --rotation go with --corners"},
      {{"--options", "jk", "x.tif"}, "exclude each other"},
      {{"--options", "z", "x.tif"}, "unknown mtf option letter 'z'"},
      {{"--options", "c", "x.tif"}, "give --curve N"},
      {{"--printer", "600", "--camera", "2", "x.tif"}, "exclude each other"},
      {{"--camera", "\r\n24,1", "x.tif"}, "--camera needs FL,DISTANCE"},
      {{"--camera", "50,\n120", "x.tif"}, "--camera needs FL,DISTANCE"},
      {{"--curve", "3", "x.tif"}, "--curve must be"},
      {{"--spec", "iso", "x.tif"}, "--spec must be piv or appendix-f"},
      {{"-j", "0", "x.tif"}, "-j needs a number"},
      {{"--timeout", "1.5", "x.tif"}, "--timeout needs whole seconds"},
      {{"--raw", "10,10", "x.tif"}, "--raw needs COLS,ROWS,HEADER"},
      {{"--memory-limit", "512", "x.tif"}, "--memory-limit needs a size in MiB or GiB"},
      {{"--memory-limit", "2T", "x.tif"}, "--memory-limit needs a size in MiB or GiB"},
      {{"--max-pixels", "0", "x.tif"}, "--max-pixels needs pixels from 1 to 1073676289"},
      {{"--max-pixels", "1073676290", "x.tif"}, "--max-pixels needs pixels from 1"},
      {{"--frobnicate", "x.tif"}, "unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ScratchDir dir;
    const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, c.args, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read("mtf-results/summary.csv"), "");
  }
}

// "--" ends the options: a scan whose name starts with a dash follows it.
TEST(MeasureCommandLine, DoubleDashEndsTheOptions) {
  ScratchDir dir;
  const RunResult run = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"--", "-x.tif", "--out"}, "");
  EXPECT_EQ(run.status, 2);
  for (const std::string scan : {"-x.tif", "--out"}) {
    SCOPED_TRACE(scan);
    EXPECT_NE(run.err.find("mtf-measure: " + scan + ": cannot read the scan"), std::string::npos)
        << run.err;
    EXPECT_NE(dir.read("mtf-results/" + scan.substr(0, scan.find('.')) + ".json"), "");
  }
}

// --max-pixels caps the scans read, the cap itself included: a scan of
// exactly that many pixels is measured, one pixel fewer refuses it with a
// line that names the flag.
TEST(MeasureCommandLine, MaxPixelsCapsTheScansRead) {
  ScratchDir dir;
  const Generated g = generate(dir, {});
  ASSERT_EQ(g.run.status, 0) << g.run.err;
  uint32_t cols = 0, rows = 0;
  TIFF* tif = TIFFOpen(g.image_path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &cols);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &rows);
  TIFFClose(tif);
  const uint64_t pixels = (uint64_t)cols * rows;
  for (const uint64_t cap : {pixels, pixels - 1}) {
    SCOPED_TRACE(cap);
    const RunResult run = run_program_in(
        dir.path(), MTF_MEASURE_BINARY, {"--no-html", "--max-pixels", std::to_string(cap), "t.tif"}, "");
    const std::string refusal = "t.tif: an image of " + std::to_string(cols) + " x " +
                                std::to_string(rows) + " pixels is more than the " +
                                std::to_string(cap) +
                                " pixels allowed (raise the limit with --max-pixels)";
    const bool over = cap < pixels;
    EXPECT_EQ(run.status, over ? 2 : 0) << run.err;
    EXPECT_EQ(run.err.find(refusal) != std::string::npos, over) << run.err;
    EXPECT_EQ(json_value(dir.read("mtf-results/t.json"), "status"),
              over ? "\"error\"" : "\"measured\"");
  }
}

// Every flag of the usage text is in the manual page.
TEST(MeasureCommandLine, ManualPageListsEveryFlag) {
  ScratchDir dir;
  const RunResult help = run_program_in(dir.path(), MTF_MEASURE_BINARY, {"--help"}, "");
  ASSERT_EQ(help.status, 0);
  std::ifstream f(std::string(MTF_TEST_SOURCE_DIR) + "/../docs/man/mtf-measure.1");
  std::ostringstream page;
  page << f.rdbuf();
  std::string man = page.str();
  for (size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
  std::istringstream words(help.out);
  int flags = 0;
  for (std::string w; words >> w;) {
    if (w.size() < 2 || w[0] != '-' || !isalpha((unsigned char)w.back())) continue;
    flags++;
    EXPECT_NE(man.find(w.substr(0, w.find_first_of(",="))), std::string::npos) << w;
  }
  EXPECT_GE(flags, 20);
}

}  // namespace

// Reading reports back: header values, the sine table with its marks, the
// problem section, and damaged reports named by their line.
#include "report/report_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "report/report_export.h"
#include "report/report_limits.h"
#include "report/report_names.h"

namespace {

// Prints one row of a bar table in fixed columns of 6, 12, 13 and 15 characters. The mark has a
// column of its own, so a row without a mark passes ' ' and stays aligned. Tests that damage a row
// search for this exact spacing, such as "  0.950" for a peak of 0.95.
std::string row(double f, double fi, double mod, double peak, char mark) {
  char buf[128];
  snprintf(buf, sizeof buf, "%6.3f%12.3f%13.3f%15.3f%1c\n", f, fi, mod, peak, mark);
  return buf;
}

// The row of a table with averages. The mark is printed twice, after the peak and again after the
// average, so a reader must step over it in both places to reach the standard deviation.
std::string row_avg(double f, double fi, double mod, double peak, char mark, double avg, double sd) {
  char buf[160];
  snprintf(buf, sizeof buf, "%6.3f%12.3f%13.3f%15.3f%1c%14.3f%1c%14.3f\n", f, fi, mod, peak, mark,
           avg, mark, sd);
  return buf;
}

const std::string kEnd = "\n         End of Report for scan.tif\n" + std::string(80, '*') + "\n\n\n";

// Builds the 19 lines that come before the sine table: the run's details, a density table of two
// rows and the curve line. The expected line numbers in the damaged-report test count from here,
// so adding or removing a line shifts them. An empty spec_line adds nothing.
std::string header(const char* spec_line) {
  return std::string("Fri Dec 18 16:50:25 2026\tv6.6\n") +
         "Target Serial Number is:\tSN-42\n"
         "Image input file name = \tscan.tif\n"
         "Data input file name = \t\tsine.dat\n"
         "\nInput coordinates of inner corners of target image:\n"
         "Upper Left Col =\t\t100\tUpper Left Row =\t80\n"
         "\nInput image columns = 2000, rows = 1500\n"
         "MTF direction = \tHorizontal\n"
         "Scanner resolution (pixels per inch):\tHORZ = 500.123\tVERT = 499.877\n"
         "Target Skew Angle:  HORZ = 0.200  VERT = 0.180   |avg.skew| = 0.190 degrees\n\n"
         "\nDensity   Tgt     Tgt       Meas.     SmthSpline   LinReg    LinReg\n"
         "Patch   Density   Reflect   ImgGray   ImgGray      ImgGray   Error\n"
         "AVG      1.480    0.033       8.000      8.371      8.431    -0.431\n"
         "D01 long 0.050    0.891     227.000    227.121    227.349    -0.349\n"
         "ImgGray-to-TgtReflect curve used: Unsmoothed Spline (program selected)\n" +
         spec_line;
}

// A sine report whose three patches each show a different state: 1 cy/mm is plain, 8 cy/mm is
// marked '*' and also named by a spec problem, and 12 cy/mm has no values because it lies beyond
// Nyquist. Other tests edit this text by searching for pieces of it, so a changed wording here can
// break them.
std::string sine_report_with_average() {
  return header("") +
         "\nTgt Freq.   Effective     Target        peak MTF       avg MTF       Std Dev\n"
         "cy/mm       Freq.         Mod                                        avg MTF\n" +
         row_avg(1, 1.001, 0.6, 0.985, ' ', 0.97, 0.012) +
         row_avg(8, 8.003, 0.6, 0.412, '*', 0.39, 0.031) +
         " 12.000\t\tSampled Beyond Nyquist Frequency\n"
         "\n\t\t\tPROBLEM REPORT\n\nAppendix F spec check applied.\n"
         "Computed MTF at 8.003 cy/mm is outside spec** range of 0.512 - 1.05\n\n"
         "*Aliasing from decimation detected\n (See verbose output for details)\n\n"
         "**Pertains to Appendix F 500 ppi scanner spec.\n\n" +
         kEnd;
}

// mtf's problems that run over several lines, among one-line ones that
// follow each other without a blank line: each problem is one entry.
TEST(ReportParser, AProblemOverSeveralLinesIsOneProblem) {
  std::string text = sine_report_with_average();
  const std::string section = "Appendix F spec check applied.\n";
  const size_t from = text.find(section) + section.size();
  // Swaps everything between the spec sentence and the end line. The sentence and kEnd stay, so
  // the report remains complete and only its problems differ.
  text.replace(from, text.find(kEnd) - from,
               "PIV spec does not apply to 1000ppi data.\nSpec checking not applied to this image\n\n"
               "Target data file:\n"
               "  Measurements from patches (61 = width, 40 = height) exceeds\n"
               "  stated target width x target height = 60 x 40\n\n"
               "The lin reg error for Density Patch D03 exceeds 4.00\n"
               "The lin reg error for Density Patch D04 exceeds 4.00\n\n"
               "Target modulation of the 1.000 cy/mm patch is 0: its MTF is shown as 0\n"
               "caution: \"peak MTF\" may be noisy, \"avg MTF\" may be more accurate\n"
               "(row averaging noise reduction not performed in peak MTF computation\n"
               "because skew angle > 5 degrees)\n\n"
               "*Aliasing from upscaling detected\n (See verbose output for details)\n\n"
               "More problems were found, but number exceeds program limits.\n");
  const ParsedReports p = parse_reports(text);
  ASSERT_EQ(p.reports.size(), 1u);
  // Lines of one problem are joined by a single space and lose their indentation, as in "Target
  // data file: Measurements from". A blank line cannot be the only separator: the D03 and D04
  // lines touch, and "caution:" directly follows the problem about modulation, yet each is an
  // entry of its own.
  const std::vector<std::string> want = {
      "PIV spec does not apply to 1000ppi data.",
      "Spec checking not applied to this image",
      "Target data file: Measurements from patches (61 = width, 40 = height) exceeds stated target "
      "width x target height = 60 x 40",
      "The lin reg error for Density Patch D03 exceeds 4.00",
      "The lin reg error for Density Patch D04 exceeds 4.00",
      "Target modulation of the 1.000 cy/mm patch is 0: its MTF is shown as 0",
      "caution: \"peak MTF\" may be noisy, \"avg MTF\" may be more accurate (row averaging noise "
      "reduction not performed in peak MTF computation because skew angle > 5 degrees)",
      "*Aliasing from upscaling detected (See verbose output for details)",
      "More problems were found, but number exceeds program limits."};
  EXPECT_EQ(p.reports[0].problems, want);
}

// The counterpart without averages: a CTF table with one unmarked row, no spec applied and no
// problem heading. Neither of its two closing sentences may turn up as a spec or a problem.
std::string bar_report_without_problems() {
  return header("") +
         "\nTgt Freq.   Effective     Target       peak CTF\ncy/mm       Freq.         Mod\n" +
         row(1, 0.999, 0.9, 0.95, ' ') + "\nNo spec check applied.\nNo problems encountered.\n\n" +
         kEnd;
}

TEST(ReportParser, ReadsHeaderTableAndProblems) {
  const ParsedReports p = parse_reports(sine_report_with_average());
  // The streamed part is evaluated only when the assertion fails, so errors[0] is not touched
  // while the list is empty.
  ASSERT_TRUE(p.errors.empty()) << p.errors[0].line << ": " << p.errors[0].message;
  ASSERT_EQ(p.reports.size(), 1u);
  const Report& r = p.reports[0];
  EXPECT_EQ(r.date, "Fri Dec 18 16:50:25 2026");
  EXPECT_EQ(r.version, "6.6");
  EXPECT_EQ(r.serial_number, "SN-42");
  EXPECT_EQ(r.image_file, "scan.tif");
  EXPECT_EQ(r.data_file, "sine.dat");
  EXPECT_EQ(r.direction, "Horizontal");
  EXPECT_EQ(r.image_cols, 2000);
  EXPECT_EQ(r.image_rows, 1500);
  EXPECT_DOUBLE_EQ(r.ppi_horz, 500.123);
  EXPECT_DOUBLE_EQ(r.ppi_vert, 499.877);
  EXPECT_DOUBLE_EQ(r.skew_avg, 0.19);
  // The mean of HORZ and VERT, (0.200 + 0.180) / 2 = 0.19, has the same size as the printed
  // average.
  EXPECT_DOUBLE_EQ(r.skew_signed, 0.19);
  // The printed average has no sign; HORZ and VERT give it back.
  std::string turned_back = sine_report_with_average();
  const std::string skew_line = "HORZ = 0.200  VERT = 0.180";
  // Only the two directions change sign; the text still prints |avg.skew| = 0.190. The expected
  // -0.19 can therefore come only from HORZ and VERT.
  turned_back.replace(turned_back.find(skew_line), skew_line.size(), "HORZ = -0.200  VERT = -0.180");
  EXPECT_DOUBLE_EQ(parse_reports(turned_back).reports.at(0).skew_signed, -0.19);
  // The image's name is all a report says of its compression.
  EXPECT_EQ(r.lossy_compression, "");
  std::string photo = sine_report_with_average();
  // Renames the image in the header and in the end line alike, so the two still agree. The loop
  // ends because the new name no longer contains the searched one. The capital extension checks
  // that case does not matter.
  for (size_t at; (at = photo.find("scan.tif")) != std::string::npos;) photo.replace(at, 8, "scan.JPG");
  EXPECT_EQ(parse_reports(photo).reports.at(0).lossy_compression, "JPEG");
  EXPECT_EQ(r.curve, "Unsmoothed Spline (program selected)");
  EXPECT_EQ(r.spec, "Appendix F");
  // The class is the nominal resolution: 500.123 and 499.877 ppi both count as 500.
  EXPECT_EQ(r.resolution_class(), 500);
  EXPECT_FALSE(r.bar_target);
  ASSERT_EQ(r.patches.size(), 3u);
  // The image frequency is the "Effective Freq." column, 1.001, and not the target's nominal 1.000
  // before it.
  EXPECT_DOUBLE_EQ(r.patches[0].image_frequency, 1.001);
  EXPECT_DOUBLE_EQ(r.patches[0].peak, 0.985);
  EXPECT_DOUBLE_EQ(r.patches[0].average, 0.97);
  EXPECT_DOUBLE_EQ(r.patches[0].std_dev, 0.012);
  EXPECT_FALSE(r.patches[0].aliased);
  EXPECT_TRUE(r.patches[1].aliased);
  // The table has no sign for a failed spec; its '*' stands for aliasing. The failure comes from
  // the problem line "Computed MTF at 8.003 cy/mm", whose number is the second patch's effective
  // frequency.
  EXPECT_FALSE(r.patches[0].out_of_spec);
  EXPECT_TRUE(r.patches[1].out_of_spec) << "named by its problem line";
  // This row holds a frequency and a sentence in place of the value columns, so 12 is the one
  // number to be read from it.
  EXPECT_TRUE(r.patches[2].beyond_nyquist);
  EXPECT_DOUBLE_EQ(r.patches[2].target_frequency, 12);
  // The spec sentence is not a problem: it fills the spec field instead. The aliasing note,
  // printed on two lines, is one entry.
  const std::vector<std::string> problems = {
      "Computed MTF at 8.003 cy/mm is outside spec** range of 0.512 - 1.05",
      "*Aliasing from decimation detected (See verbose output for details)",
      "**Pertains to Appendix F 500 ppi scanner spec."};
  EXPECT_EQ(r.problems, problems);
  EXPECT_EQ(r.fitted_heading, "SmthSpline");
  ASSERT_EQ(r.densities.size(), 2u);
  EXPECT_EQ(r.densities[0].label, "AVG");
  // A patch label may contain a space, so the density is not simply the second word of the row.
  EXPECT_EQ(r.densities[1].label, "D01 long");
  EXPECT_DOUBLE_EQ(r.densities[1].density, 0.05);
  EXPECT_DOUBLE_EQ(r.densities[1].reflectance, 0.891);
  EXPECT_DOUBLE_EQ(r.densities[1].measured, 227);
  EXPECT_DOUBLE_EQ(r.densities[1].fitted, 227.121);
  EXPECT_DOUBLE_EQ(r.densities[1].regression, 227.349);
  EXPECT_DOUBLE_EQ(r.camera_scale, 0);
  // One cycle takes two pixels and an inch is 25.4 mm, hence ppi / 50.8, here about 9.845 cy/mm.
  // The direction is Horizontal, so the horizontal resolution counts; the vertical one would give
  // about 9.840, far outside the tolerance.
  EXPECT_NEAR(r.nyquist_frequency(), 500.123 / 50.8, 1e-12);
}

TEST(ReportParser, CameraRunHasAScaleAndNoResolution) {
  std::string text = sine_report_with_average();
  // Replaces the whole resolution line up to the start of the skew line, so the new text brings
  // its own newline.
  text.replace(text.find("Scanner resolution"), text.find("Target Skew") - text.find("Scanner resolution"),
               "Target-to-image scale: 12.5 ()\n");
  const Report r = parse_reports(text).reports.at(0);
  EXPECT_DOUBLE_EQ(r.camera_scale, 12.5);
  EXPECT_FALSE(r.has_resolution);
  EXPECT_EQ(r.nyquist_frequency(), 0) << "the report holds no resolution of a camera run";
}

TEST(ReportParser, PgmAndRawReportsGiveTheImageSizeAfterTheHeaderBytes) {
  std::string text = sine_report_with_average();
  const std::string tiff_size = "Input image columns = 2000, rows = 1500";
  // The first of the three numbers is the header's byte count. Reading it as the columns would
  // give 15 x 640 instead of 640 x 480.
  text.replace(text.find(tiff_size), tiff_size.size(),
               "Hdr, Cols, Rows of input image = 15, 640, 480");
  const Report r = parse_reports(text).reports.at(0);
  EXPECT_EQ(r.image_cols, 640);
  EXPECT_EQ(r.image_rows, 480);
}

TEST(ReportParser, ReadsSuccessiveReportsOfOneFile) {
  // The sine report comes first, so the bar report at index 1 shows that nothing carries over from
  // it: no spec, no problems and no averages.
  const ParsedReports p =
      parse_reports(sine_report_with_average() + "\n" + bar_report_without_problems());
  ASSERT_TRUE(p.errors.empty());
  ASSERT_EQ(p.reports.size(), 2u);
  const Report& bar = p.reports[1];
  EXPECT_TRUE(bar.bar_target);
  EXPECT_EQ(bar.spec, "");
  EXPECT_TRUE(bar.problems.empty());
  ASSERT_EQ(bar.patches.size(), 1u);
  EXPECT_FALSE(bar.patches[0].has_average);
  EXPECT_DOUBLE_EQ(bar.patches[0].peak, 0.95);
  // Lines are counted through the whole text and do not start again with each report.
  EXPECT_GT(bar.first_line, p.reports[0].first_line);
}

// Each damaged text must give exactly one error at the line that shows the damage.
TEST(ReportParser, NamesTheLineOfADamagedReport) {
  const std::string good = sine_report_with_average();
  const std::string cut = good.substr(0, good.find("\n\t\t\tPROBLEM REPORT"));
  std::string bad_row = good;
  // Both damaged values keep their length, so the columns stay in place and only the number itself
  // is unreadable.
  bad_row.replace(bad_row.find("\n 8.000"), 7, "\n 8.0x0");
  std::string short_row = bar_report_without_problems();
  short_row.replace(short_row.find("  0.950"), 7, "");
  std::string bad_density = good;
  bad_density.replace(bad_density.find("227.121"), 7, "227,121");
  struct Case {
    const char* name;
    std::string text;
    int line;
    const char* words;
  } cases[] = {
      {"no end line", cut, 1, "cut short"},
      {"garbled value", bad_row, 24, "unreadable"},
      {"missing column", short_row, 23, "number of columns"},
      {"garbled density row", bad_density, 18, "unreadable density"},
      {"end without header", kEnd, 2, "stopped before its report header"},
      {"no sine table", header("") + kEnd, 1, "no sine table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedReports p = parse_reports(c.text);
    EXPECT_TRUE(p.reports.empty());
    ASSERT_EQ(p.errors.size(), 1u);
    EXPECT_EQ(p.errors[0].line, c.line);
    EXPECT_NE(p.errors[0].message.find(c.words), std::string::npos) << p.errors[0].message;
  }
}

TEST(ReportExport, CsvAndJsonCarryEveryPatchValue) {
  const Report r = parse_reports(sine_report_with_average()).reports.at(0);
  std::ostringstream csv, json, problems;
  write_patches_csv(r, csv);
  write_json(r, json);
  write_problems_csv(r, problems);
  std::istringstream lines(csv.str());
  std::string head, first, second, third, extra;
  std::getline(lines, head);
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  // One heading and three patches make four lines; a fifth would mean a stray row or blank line.
  EXPECT_FALSE(std::getline(lines, extra));
  EXPECT_EQ(head.substr(head.rfind(",aliased")), ",aliased,beyond_nyquist");
  EXPECT_NE(first.find(",1,1.001,0.6,0.985,0.97,0.012,false,false"), std::string::npos) << first;
  EXPECT_NE(second.find(",8,8.003,0.6,0.412,0.39,0.031,true,false"), std::string::npos) << second;
  // A patch beyond Nyquist leaves its measured values as empty fields. Zeros there would look like
  // real measurements.
  EXPECT_NE(third.find(",12,,,,,,false,true"), std::string::npos) << third;
  EXPECT_NE(first.find("scan.tif,sine.dat,Fri Dec 18 16:50:25 2026,SN-42,500.123,499.877"),
            std::string::npos);
  EXPECT_NE(json.str().find("\"peak\": 0.412, \"average\": 0.39, \"std_dev\": 0.031, \"aliased\": true"),
            std::string::npos);
  EXPECT_NE(json.str().find("\"spec\": \"Appendix F\""), std::string::npos);
  EXPECT_NE(json.str().find("\"**Pertains to Appendix F 500 ppi scanner spec.\""), std::string::npos);
  EXPECT_NE(problems.str().find("scan.tif,*Aliasing from decimation detected (See verbose output "
                                "for details)\n"),
            std::string::npos);
}

TEST(ReportLimits, CurvesOnlyForAnAppliedSpec) {
  Report r = parse_reports(sine_report_with_average()).reports.at(0);
  double low = 0, high = 0;
  const ReportLimits applied = limits_for_report(r);
  // Stops the test here if there is no curve, because the next check calls it.
  ASSERT_TRUE(applied.curve);
  EXPECT_EQ(applied.label, "Appendix F 500 ppi");
  EXPECT_TRUE(applied.curve(5, &low, &high));
  EXPECT_NEAR(low, 0.51266, 1e-4);
  // An empty spec is what a report without a spec check gives. The resolution is unchanged, so the
  // missing curve is due to the spec alone.
  r.spec = "";
  EXPECT_FALSE(limits_for_report(r).curve);
}

TEST(ReportNames, NamedAfterTheImageAndUnique) {
  struct Case {
    const char* image;
    const char* name;
  };
  // In order: a later image of a name already given gets the next free one.
  const Case cases[] = {
      {"scans/a.tif", "a"},
      {"b.pgm", "b"},
      {"other/a.tif", "a-2"},
      {"index.tif", "index-2"},
      {"x y&z#?%.tiff", "x y&z#?%"},
      {"", "report"},
      {".hidden", ".hidden"},
      {"a-2.tif", "a-2-2"},
      {"noext", "noext"},
      {"summary.tif", "summary-2"},
      {"ünïcødé_扫描.tif", "ünïcødé_扫描"},  // UTF-8 kept
      {"scan 01 Müller.pgm", "scan 01 Müller"},
      {"more/scan 01 Müller.tif", "scan 01 Müller-2"},
      {"latin1 M\xfcller.tif", "latin1 M\\u00fcller"},       // a byte outside UTF-8, as JSON writes it
      {"cut\xe2\x82.tif", "cut\\u00e2\\u0082"},
      {"ctl\x01\ttab\x7f.tif", "ctl__tab_"},                 // controls
      {"c1\xc2\x85.tif", "c1_"},                              // a C1 control, NEL
      {"windows\\path.tif", "path"},
  };
  std::vector<std::string> images, want;
  for (const Case& c : cases) {
    images.push_back(c.image);
    want.push_back(c.name);
  }
  EXPECT_EQ(names_after_images(images), want);
  // The second argument lists names already in use: a and a-2 are both taken, so a.tif moves on to
  // a-3, while b is free.
  EXPECT_EQ(names_after_images({"a.tif", "b.tif"}, {"a", "a-2"}),
            (std::vector<std::string>{"a-3", "b"}))
      << "names kept from an earlier batch are taken";
}

}  // namespace

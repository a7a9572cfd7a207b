// The sine table in its variants, the specification check, and the verbose
// statistics with the peak and valley histograms.
#include "sine/sine_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "support/report_capture.h"
#include "support/synthetic_run.h"

namespace {

// The patches cover the kinds of table line: a density patch that gives none, a plain line, a line
// with an aliasing mark, and a patch beyond Nyquist.
class SineReport : public testing::Test {
 protected:
  SineReport() : run_(4) {
    run_.patch(0).kind = 1;  // a density patch: no line
    TargetPatch& a = run_.patch(1);
    a.frequency = 1.0;
    a.image_frequency = 1.002;
    a.modulation = 0.6;
    // More digits than the table shows, so rounding is tested too: 0.98765 prints as 0.988, and
    // the deviation 0.0123 as 0.012.
    a.peak_mtf = 0.98765;
    a.avg_mtf = 0.9;
    a.stat_sd = 0.0123;
    a.alias_mark = ' ';
    TargetPatch& b = run_.patch(2);
    b.frequency = 10.0;
    b.image_frequency = 10.02;
    b.modulation = 0.55;
    b.peak_mtf = 0.5;
    b.avg_mtf = 0.45;
    b.stat_sd = 0.2;
    // The mark is printed directly behind the peak value and, when averages are shown, behind the
    // average as well.
    b.alias_mark = '*';
    run_.patch(3).frequency = 20.0;
    // A peak modulation of 999 stands for "beyond Nyquist": the table prints a notice in place of
    // the values. The effective frequency is not set here, and the verbose listing shows it as
    // 0.000000.
    run_.patch(3).peak_modulation = 999.0;
  }
  // Each call captures into a new file, so a table never includes text of an earlier one. The text
  // is copied out before the capture closes the file.
  std::string table() {
    ReportCapture report;
    print_sine_data();
    return report.text();
  }
  SyntheticRun run_;
};

TEST_F(SineReport, TableWithoutAverages) {
  EXPECT_EQ(table(),
            "\n"
            "Tgt Freq.   Effective     Target       peak MTF\n"
            "cy/mm       Freq.         Mod\n"
            " 1.000       1.002        0.600          0.988 \n"
            "10.000      10.020        0.550          0.500*\n"
            "20.000\t\tSampled Beyond Nyquist Frequency\n");
}

// Together the four flags change "Effective" to "Image" and MTF to CTF, add the average and
// deviation columns, and append the printer line.
TEST_F(SineReport, TableWithAveragesForACameraBarTarget) {
  rs.g_print_average_mtf = 1;
  rs.g_digital_camera = 1;
  rs.g_bartarget = 1;
  rs.g_printer = 1;
  EXPECT_EQ(table(),
            "\n"
            "Tgt Freq.   Image         Target        peak CTF       avg CTF       Std Dev\n"
            "cy/mm       Freq.         Mod                                        avg CTF\n"
            " 1.000       1.002        0.600          0.988          0.900          0.012\n"
            "10.000      10.020        0.550          0.500*         0.450*         0.200\n"
            "20.000\t\tSampled Beyond Nyquist Frequency\n"
            "Printer CTF = (CTF output of this run)/(CTF of scanner used to scan print)\n");
}

TEST(SpecCheck, ReportsPeakOutsideTheLimits) {
  // Appendix F at 500 ppi, 5 cy/mm.
  const double low = 1.01306 - 0.5314175 - 0.07046365 + 0.13650325 - 0.03502473;
  // The lower limit works out at 0.51266, so 0.500 fails and 0.52 passes, while 1.06 exceeds the
  // upper limit 1.05. The last three cases show when the check applies: a skew of 3.1 degrees or a
  // printer run suppresses it, a skew of -2.9 degrees does not.
  struct Case {
    double peak, skew_degrees;
    bool printer;
    int want;
  };
  for (const Case& c :
       {Case{0.500, 0, false, 1}, Case{0.52, 0, false, 0}, Case{1.06, 0, false, 1},
        Case{0.5, 3.1, false, 0}, Case{0.5, -2.9, false, 1}, Case{0.5, 0, true, 0}}) {
    SCOPED_TRACE(testing::Message() << c.peak << " " << c.skew_degrees << " " << c.printer);
    // A new run for each case, so that the problem count and the footnote start afresh.
    SyntheticRun run(1);
    rs.g_target_res = 500;
    // A case without skew uses a millionth of a radian instead of exactly zero.
    rs.g_skew_avg = c.skew_degrees ? c.skew_degrees * M_PI / 180 : 0.000001;
    rs.g_printer = c.printer;
    EXPECT_EQ(spec_check("MTF", c.peak, 5.0, low, 1.05), c.want);
    EXPECT_EQ(rs.g_problem_count, c.want);
    // The footnote field holds the target resolution whose specification was missed, or 0 when
    // nothing was reported.
    EXPECT_EQ(rs.need_spec_footnote, c.want ? 500 : 0);
    if (c.want) {
      EXPECT_STREQ(rs.g_problems[0],
                   "Computed MTF at 5.000 cy/mm is outside spec** range of 0.513 - 1.05\n");
      EXPECT_EQ(rs.g_problem_type[0], 1);
    }
  }
}

TEST_F(SineReport, HistogramListsPeaksDownAndValleysUp) {
  rs.g_extended = 1;
  rs.g_max_pixel_value = 255;
  TargetPatch& p = run_.patch(1);
  // One counter for each gray 0..255, matching g_max_pixel_value, and zeroed so that unused grays
  // stay out of the listing.
  p.hist_high = (int*)calloc(256, sizeof(int));
  p.hist_low = (int*)calloc(256, sizeof(int));
  p.hist_high[200] = 3;
  p.hist_high[180] = 1;
  p.hist_high[0] = 9;  // gray 0 is never listed among the peaks
  p.hist_low[20] = 2;
  // These two grays get the asterisk in the listing. With two peak grays but one valley gray, the
  // second line has an empty valley column.
  p.peak_gray = 200;
  p.valley_gray = 20;
  ReportCapture report;
  print_histo(1);
  EXPECT_EQ(report.text(),
            "\nGray Level Histograms at Image Sine Peaks & Valleys:\n"
            "\t    PEAK\t\t    VALLEY\n"
            "\tvalue count\t\tvalue count\n"
            "\t  200*    3\t\t   20*    2\n"
            "\t  180     1\n"
            "\t\t\n"
            "\n");
}

TEST_F(SineReport, VerboseStatisticsPerPatch) {
  rs.g_extended = 1;
  rs.g_max_pixel_value = 255;
  TargetPatch& p = run_.patch(1);
  snprintf(p.name, sizeof p.name, "S1");
  p.rows_averaged = 12;
  p.stat_mean = 0.5;
  p.stat_sd = 0.01;
  // The patch owns both tables: print_sine_stats releases them, so the test must not free them
  // itself. Left at zero, they add only the headings to the listing.
  p.hist_high = (int*)calloc(256, sizeof(int));
  p.hist_low = (int*)calloc(256, sizeof(int));
  run_.patch(2).kind = 2;  // not a sine patch: skipped
  ReportCapture report;
  print_sine_stats();
  const std::string text = report.text();
  // rfind with position 0 can match only at the very start, so this checks that the report begins
  // with the text.
  EXPECT_EQ(text.rfind("\n\n\n\tSINE PATCHES: IMAGE GRAY LEVEL STATISTICS\n\n"
                       "* Sine peak & adjacent valley selected for Peak MTF\n\n"
                       "Tgt cy/mm: 1.000000     effective cy/mm = 1.002000\n"
                       "rows averaged for peak MTF: 12             sinepatch: S1\n"
                       "Avg Image Mod = 0.500000     Std Dev = 0.010000\n"
                       "Gray Level Histograms at Image Sine Peaks & Valleys:\n",
                       0),
            0u)
      << text;
  // A patch beyond Nyquist shows only its frequency line.
  EXPECT_NE(text.find("\n\nTgt cy/mm: 20.000000     effective cy/mm = 0.000000\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(p.hist_high, nullptr);  // released after the listing
}

}  // namespace

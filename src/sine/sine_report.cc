// The sine section of the report: the table of peak (and average) MTF per
// patch, the check of each peak MTF against the specification limits, and
// the verbose gray-level statistics with the peak and valley histograms.
#include "sine/sine_report.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/problems.h"
#include "base/report_output.h"
#include "base/run_state.h"
#include "base/units.h"
#include "sine/aliasing.h"

// Marks a patch whose frequency lies beyond the sampling limit.
static const double kBeyondNyquist = 999.0;
// Above this skew (3 degrees) the limits are not applied.
static const double kMaxCheckedSkew = kPi / 60;

static const char* quantity_label() { return rs.g_bartarget ? "CTF" : "MTF"; }

void print_sine_data() {
  const char* q = quantity_label();
  // Both words fill nine characters, so the columns to the right line up whichever one is chosen.
  const char* freq = rs.g_digital_camera ? "Image    " : "Effective";
  report_printf("\n");
  if (rs.g_print_average_mtf) {
    report_printf("Tgt Freq.   %s     Target        peak %s       avg %s       Std Dev\n", freq, q,
                  q);
    report_printf("cy/mm       Freq.         Mod                                        avg %s\n",
                  q);
  } else {
    report_printf("Tgt Freq.   %s     Target       peak %s\n", freq, q);
    report_printf("%s\n", "cy/mm       Freq.         Mod");
  }
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    // Compared exactly and ahead of kind, so a patch of any kind that holds the marker gets a row
    // with its target frequency alone. Otherwise patches whose kind is not 0 get no row.
    if (p.peak_modulation == kBeyondNyquist) {
      report_printf("%6.3f\t\tSampled Beyond Nyquist Frequency\n", p.frequency);
    } else if (p.kind == 0) {
      if (rs.g_print_average_mtf)
        report_printf("%6.3f%12.3f%13.3f%15.3f%1c%14.3f%1c%14.3f\n", p.frequency, p.image_frequency,
                      p.modulation, p.peak_mtf, p.alias_mark, p.avg_mtf, p.alias_mark, p.stat_sd);
      else
        report_printf("%6.3f%12.3f%13.3f%15.3f%1c\n", p.frequency, p.image_frequency, p.modulation,
                      p.peak_mtf, p.alias_mark);
    }
  }
  if (rs.g_printer)
    report_printf("Printer %s = (%s output of this run)/(%s of scanner used to scan print)\n", q, q,
                  q);
}

bool limits_apply(bool printer, double skew_avg) {
  // The comparison is negated, so a skew equal to the bound is still judged, and so is a NaN skew.
  return !printer && !(std::fabs(skew_avg) > kMaxCheckedSkew);
}

bool spec_limits_apply() { return limits_apply(rs.g_printer, rs.g_skew_avg); }

// A value equal to a limit counts as inside: with limits 0.8 and 1.05, a peak of 1.05 passes and
// 1.051 does not. A NaN peak makes both comparisons false and so is not reported.
bool peak_outside_spec(double peak_mtf, double spec_low, double spec_high) {
  return spec_limits_apply() && (peak_mtf > spec_high || peak_mtf < spec_low);
}

int spec_check(const char* label, double peak_mtf, double image_frequency, double spec_low,
               double spec_high) {
  if (!peak_outside_spec(peak_mtf, spec_low, spec_high)) return 0;
  // Room for 81 characters and the terminator; snprintf cuts a longer message, which would then
  // lose its closing newline.
  char line[82];
  snprintf(line, sizeof line, "Computed %s at %.3f cy/mm is outside spec** range of %.3f - %.2f\n",
           label, image_frequency, spec_low, spec_high);
  put_problem(line, 1);
  // Stores the resolution class (500 or 1000) rather than a plain flag.
  rs.need_spec_footnote = rs.g_target_res;
  return 1;
}

// Next gray at or below `from` (down to 1) with a count, or -1.
static int next_down(const int* h, int from) {
  // Gray 0 is not searched, so its count stays out of the peak column. A start of 0 gives -1 at
  // once, which print_histo uses to keep a finished column blank.
  for (int g = from; g >= 1; g--)
    if (h[g] != 0) return g;
  return -1;
}

// Next gray at or above `from` (up to the maximum) with a count, or -1.
static int next_up(const int* h, int from) {
  // The maximum itself is read, so the histogram needs g_max_pixel_value + 1 entries.
  for (int g = from; g <= rs.g_max_pixel_value; g++)
    if (h[g] != 0) return g;
  return -1;
}

int print_histo(unsigned patch) {
  if (!rs.g_extended) return 0;
  const TargetPatch& p = rs.g_test_pattern[patch];
  report_file_printf("\nGray Level Histograms at Image Sine Peaks & Valleys:\n");
  report_file_printf("\t    PEAK\t\t    VALLEY\n");
  report_file_printf("\tvalue count\t\tvalue count\n");
  if (p.hist_high && p.hist_low) {
    int peak = rs.g_max_pixel_value, valley = 0;
    // Each pass writes one row, the peak column running down the grays and the valley column up,
    // independently. With peak counts at 200 and 180 and a valley count at 40, the rows are 200
    // and 40, then 180 and a blank, then an empty row in which the peak column is found exhausted
    // and the loop ends.
    do {
      const int g = next_down(p.hist_high, peak);
      if (g >= 0) {
        report_file_printf(g == p.peak_gray ? "\t%5d*%5d" : "\t%5d %5d", g, p.hist_high[g]);
        peak = g - 1;
      } else {
        report_file_printf("\t\t");
        peak = 0;
      }
      const int v = next_up(p.hist_low, valley);
      if (v >= 0) {
        report_file_printf(v == p.valley_gray ? "\t\t%5d*%5d\n" : "\t\t%5d %5d\n", v,
                           p.hist_low[v]);
        valley = v + 1;
      } else {
        report_file_printf("\n");
        // One past the maximum makes later next_up calls return -1 and meets the valley half of
        // the exit test.
        valley = rs.g_max_pixel_value + 1;
      }
    } while (!(peak == 0 && valley > rs.g_max_pixel_value));
  }
  report_file_printf("\n");
  return 0;
}

static void release_histograms() {
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    TargetPatch& p = rs.g_test_pattern[i];
    free(p.hist_high);
    free(p.hist_low);
    // Null pointers make a repeated release harmless and make print_histo write its headings
    // alone.
    p.hist_high = p.hist_low = nullptr;
  }
}

void print_sine_stats() {
  const char* freq = rs.g_digital_camera ? "    image" : "effective";
  report_file_printf("\n\n\n\tSINE PATCHES: IMAGE GRAY LEVEL STATISTICS\n\n");
  report_file_printf("* Sine peak & adjacent valley selected for Peak MTF\n\n");
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 0) continue;
    report_file_printf("Tgt cy/mm: %f     %s cy/mm = %f\n", p.frequency, freq, p.image_frequency);
    if (p.peak_modulation == kBeyondNyquist) continue;
    report_file_printf("rows averaged for peak MTF: %d             sinepatch: %s\n",
                       p.rows_averaged, p.name);
    report_file_printf("Avg Image Mod = %f     Std Dev = %f", p.stat_mean, p.stat_sd);
    print_histo(i);
  }
  alias_write_report();
  // Must follow the loop, because print_histo reads the histograms freed here.
  release_histograms();
}

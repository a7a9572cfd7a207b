// The aliasing test of one profile segment (peak picking in its spectrum and
// the classification), the per-patch counting and marks, and the aliasing
// lines, summary and report of the verbose output.
#include "sine/aliasing.h"

#include <cassert>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/problems.h"
#include "base/report_output.h"
#include "base/rounding.h"
#include "base/run_state.h"
#include "base/units.h"
#include "sine/segment_dft.h"

namespace {

// The three largest spectral peaks, largest first; bin 0 means none.
struct Peaks {
  double m1 = 0, m2 = 0, m3 = 0;
  int k1 = 0, k2 = 0, k3 = 0;
};

// A peak is a bin above both neighbours (the last bin K: above its left
// neighbour); bin 1 never is. A peak equal to a kept one ranks below it.
Peaks pick_peaks(const std::vector<double>& s, int K) {
  Peaks p;
  for (int k = 2; k <= K; k++) {
    const bool peak = s[k] > s[k - 1] && (k == K || s[k] > s[k + 1]);
    if (!peak) continue;
    if (s[k] > p.m1) {
      p.m3 = p.m2, p.k3 = p.k2;
      p.m2 = p.m1, p.k2 = p.k1;
      p.m1 = s[k], p.k1 = k;
    } else if (s[k] > p.m2) {
      p.m3 = p.m2, p.k3 = p.k2;
      p.m2 = s[k], p.k2 = k;
    } else if (s[k] > p.m3) {
      p.m3 = s[k], p.k3 = k;
    }
  }
  return p;
}

void temp_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void temp_printf(const char* format, ...) {
  if (!rs.mtftmp) return;
  va_list args;
  va_start(args, format);
  vfprintf(rs.mtftmp, format, args);
  va_end(args);
}

}  // namespace

AliasFinding alias_find(const int* profile, int w, double period) {
  AliasFinding f;
  if (!(period > 0)) return f;
  const double whole = std::floor(w / period);  // whole periods in the row
  if (!(whole >= 2) || whole > INT_MAX) return f;
  const int n = NINT(whole * period);
  assert(n <= w + 1);
  const int K = n / 2;

  thread_local std::vector<double> s;
  segment_spectrum(profile, n, &s);
  const Peaks p = pick_peaks(s, K);
  f.described = true;
  f.k1 = p.k1, f.k2 = p.k2, f.k3 = p.k3;
  // Without any peak the ratios are 0/0; they are taken as 0 so the verbose
  // sums stay finite (the segment is classified by k1 = 0 alone).
  f.r2 = p.m1 > 0 ? p.m2 / p.m1 : 0;
  f.r3 = p.m1 > 0 ? p.m3 / p.m1 : 0;
  // Converts a bin index into cycles per target millimetre.
  f.cycles_per_bin = rs.g_ppi_horz / (std::cos(rs.g_skew_avg) * 2 * K * kMmPerInch);

  const int expected = NINT(n / period);
  f.folded = period < 2;  // above the Nyquist frequency
  f.fundamental = f.folded ? 2 * K - expected : expected;
  const double test_value = f.folded ? kAliasTestValueAboveNyquist : kAliasTestValueBelowNyquist;
  if (p.k1 < f.fundamental - 1 || p.k1 > f.fundamental + 1)
    f.result = AliasResult::upscaling;
  else if (f.r2 > test_value)
    f.result = AliasResult::decimation;
  return f;
}

AliasResult alias_record(const AliasFinding& f) {
  if (!f.described || !rs.g_extended) return f.result;
  const double c = f.cycles_per_bin;
  rs.totcases++;
  rs.ratio_sum += f.r2;
  temp_printf("max @ %5.2f   sec @ %5.2f   ratio %.3f", f.k1 * c, f.k2 * c, f.r2);
  if (f.result == AliasResult::upscaling) {
    temp_printf("    UPSCALING\n              ter @ %5.2f   ratio %.3f      %s @ %5.2f\n",
                f.k3 * c, f.r3, f.folded ? "folded_fund." : "fund.", f.fundamental * c);
  } else if (f.result == AliasResult::decimation) {
    rs.decim_over++;
    rs.ratio_over_sum += f.r2;
    temp_printf("    DECIMATION\n              ter @ %5.2f   ratio %.3f\n", f.k3 * c, f.r3);
  } else {
    temp_printf("\n              ter @ %5.2f   ratio %.3f\n", f.k3 * c, f.r3);
  }
  return f.result;
}

AliasResult alias_test(const int* profile, int w, double period) {
  return alias_record(alias_find(profile, w, period));
}

// Capping the decimation cases at 654 and the upscaling cases at 99 keeps the
// count within 16 bits.
int alias_count_rule(unsigned short count, AliasResult found) {
  int o = found == AliasResult::upscaling ? 1 : found == AliasResult::decimation ? 100 : 0;
  if (count % 100 == 99) o = 100 * (o / 100);
  if (count / 100 == 654) o = o % 100;
  return o;
}

void alias_mark_patch(unsigned patch, unsigned short count, int* upscaling_seen,
                      int* decimation_seen) {
  const bool upscaling = count % 100 != 0;
  const bool decimation = count >= 100;
  if (upscaling) *upscaling_seen = 1;
  if (decimation) *decimation_seen = 1;
  rs.g_test_pattern[patch].alias_mark = upscaling || decimation ? '*' : ' ';
}

void alias_add_problems(int upscaling_seen, int decimation_seen) {
  if (upscaling_seen && decimation_seen)
    put_problem("*Aliasing from both upscaling and decimation detected\n", 0);
  else if (upscaling_seen)
    put_problem("*Aliasing from upscaling detected\n", 0);
  else if (decimation_seen)
    put_problem("*Aliasing from decimation detected\n", 0);
  else
    return;
  put_problem(" (See verbose output for details)\n\n", 0);
}

void alias_write_summary() {
  if (!rs.mtftmp) return;
  temp_printf("\n\nAliasing Summary\n");
  temp_printf("\nCy/mm      Cases     Avg      fraction of cases              Avg of cases\n");
  temp_printf("                     Ratio      > TestValue                   > TestValue\n");
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& t = rs.g_test_pattern[i];
    if (t.kind != 0 || t.alias_cases <= 0) continue;
    temp_printf("%6.3f   %7d    %6.3f             %6.3f", t.frequency, t.alias_cases,
                t.alias_ratio_sum / t.alias_cases, (double)t.alias_decim_over / t.alias_cases);
    if (t.alias_decim_over > 0)
      temp_printf("                   %6.3f", t.alias_ratio_over_sum / t.alias_decim_over);
    temp_printf("\n");
  }
  temp_printf("\nAll data for secondary ratios (not tertiary)\n");
  fflush(rs.mtftmp);
}

void alias_write_report() {
  report_file_printf("\nALIASING REPORT\n");
  report_file_printf("Aliasing from Decimation if: (sec/max) > TestValue\n");
  report_file_printf(" TestValue below Nyquist = %f\n", kAliasTestValueBelowNyquist);
  report_file_printf(" TestValue above Nyquist = %f\n", kAliasTestValueAboveNyquist);
  report_file_printf("Aliasing from Upscaling if max frequency is not expected frequency\n\n");
  if (rs.mtftmp) {
    rewind(rs.mtftmp);
    char piece[100];  // at most 99 characters of a line at a time
    while (fgets(piece, sizeof piece, rs.mtftmp)) report_file_printf("%s", piece);
    // The stream is an anonymous temporary file: closing it deletes it.
    if (fclose(rs.mtftmp) != 0)
      fprintf(stderr, "aliasing: Could not fclose mtftmp: %s\n\n", strerror(errno));
    rs.mtftmp = nullptr;
  }
  report_file_printf("\n");
}

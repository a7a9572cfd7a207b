// The frequency-domain aliasing test of the sine patches and its reporting:
// one profile segment is classified as clean, aliased by upscaling (the
// strongest frequency is not the expected one) or aliased by decimation (a
// strong second spectral peak).
#pragma once

// Decimation thresholds on the ratio of the second to the strongest peak,
// for a target frequency at or below the Nyquist frequency and above it.
constexpr double kAliasTestValueBelowNyquist = 0.27;
constexpr double kAliasTestValueAboveNyquist = 0.45;

// The class of one profile segment.
enum class AliasResult : unsigned char {
  none,        // no aliasing
  upscaling,   // the strongest frequency is not the expected one
  decimation,  // a strong second spectral peak
};

// What the test found in one profile segment, before it is counted.
struct AliasFinding {
  AliasResult result = AliasResult::none;
  bool described = false;  // the segment held two whole periods and has a verbose line
  int k1 = 0, k2 = 0, k3 = 0;  // bins of the three largest spectral peaks, 0 for none
  double r2 = 0, r3 = 0;       // second and third peak over the largest
  double cycles_per_bin = 0;   // cycles per target millimetre of one bin
  int fundamental = 0;         // bin of the target frequency, folded above Nyquist
  bool folded = false;
};

// Classifies one profile segment: profile[0..w] are the segment's samples,
// period is in pixels. Reads only the profile and the run's resolution and
// skew, so segments may be tested on several threads at once.
AliasFinding alias_find(const int* profile, int w, double period);

// Returns the finding's result; in verbose mode first writes the segment's
// line to rs.mtftmp and keeps the statistics.
AliasResult alias_record(const AliasFinding& finding);

// alias_find and alias_record in one.
AliasResult alias_test(const int* profile, int w, double period);

// Applies the counting limits to a segment's result for a patch whose count
// is `count`; returns what to add to the count, which holds decimation cases
// in its hundreds and upscaling cases in its units.
int alias_count_rule(unsigned short count, AliasResult found);

// Sets the patch's alias_mark from its final count and raises the run-wide
// flags for the kinds seen.
void alias_mark_patch(unsigned patch, unsigned short count, int* upscaling_seen,
                      int* decimation_seen);

// Adds the run's aliasing problem lines.
void alias_add_problems(int upscaling_seen, int decimation_seen);

// Verbose mode: appends the aliasing summary to the temporary aliasing text
// rs.mtftmp (an anonymous temporary file opened by the sine stage); the
// stream stays open for the report.
void alias_write_summary();

// Verbose mode: writes the aliasing report headers and the whole temporary
// aliasing text to the report file, then closes rs.mtftmp (which deletes
// it) and sets it to null. Without the stream only the headers are written.
void alias_write_report();

// The frequency-domain aliasing test of the sine patches and its reporting:
// one profile segment is classified as clean, aliased by upscaling (the
// strongest frequency is not the expected one) or aliased by decimation (a
// strong second spectral peak).
#pragma once

// Decimation thresholds on the ratio of the second to the strongest peak,
// for a target frequency at or below the Nyquist frequency and above it.
constexpr double kAliasTestValueBelowNyquist = 0.27;
constexpr double kAliasTestValueAboveNyquist = 0.45;

// Classifies one profile segment: 0 no aliasing, 1 upscaling, 100 decimation.
// profile[0..w] are the segment's samples, period is in pixels. In verbose
// mode it writes the segment's line to rs.mtftmp and keeps the statistics.
int alias_test(int* profile, int w, double period);

// Applies the counting limits to a segment result o for a patch whose count
// is `count`; returns what to add to the count.
int alias_count_rule(unsigned short count, int o);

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

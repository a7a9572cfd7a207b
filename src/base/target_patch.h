// One patch of the target data file together with every per-patch result
// of the later stages. The table g_test_pattern holds g_number_of_patches
// of these, zero-filled when allocated.
#pragma once

// Outcome of the device-MTF fit of a patch.
enum class DeviceFit : unsigned char {
  not_run = 0,      // the fit has not looked at the patch (density patches, or before it runs)
  done,             // device_mtf and device_mtf_se hold the fit
  bar_target,       // bar patterns are no sinusoid
  beyond_nyquist,   // the wave is at or beyond the Nyquist frequency of the pixel grid
  too_few_pixels,   // less than two periods of the measuring area lie inside the image
  clipped,          // more than 1 % of the area has grays beyond the usable range
  no_sinusoid,      // no sinusoid of positive mean found near the patch frequency
};

struct TargetPatch {
  char name[12];                 // patch name, at most 8 characters; target data file reader
  char label[12];                // density-table label: copy of name, or "AVG" for a group head; reader, density
  short kind;                    // 1 density (corner patches included), 0 sine or bar, 2 folded into a group; reader, density
  double x;                      // left edge, mm in the target frame; reader
  double y;                      // top edge, mm; reader
  double width;                  // width, mm; reader
  double height;                 // height, mm; reader
  double density;                // optical density (density patches, else 0); reader
  double modulation;             // nominal target modulation 0..1 (sine and bar patches); reader
  double frequency;              // nominal spatial frequency, cycles/mm (sine and bar patches); reader
  int corner;                    // 1 for a corner patch or fake corner patch, else 0; reader
  int rows_averaged;             // image rows averaged for the peak MTF; sine sampling
  double spec_low;               // lower specification limit of the MTF (CTF); geometry
  double spec_high;              // upper specification limit; geometry
  double mean_gray;              // trimmed mean image gray of a density patch; density
  double avg_reflectance;        // reflectance of the patch or mean of its averaged group; density
  double avg_gray;               // mean gray of the patch or of its averaged group; density
  double spline_gray;            // gray predicted by the spline curve at this reflectance; spline fits
  double scurve_gray;            // gray predicted by the S-curve at this reflectance; S-curve fit
  double peak_modulation;        // highest sample modulation; 999.0 marks a patch beyond Nyquist; sampling, peaks
  double avg_modulation;         // mean sample modulation; peaks
  double image_frequency;        // patch frequency in the image plane, cycles/mm; geometry
  double peak_mtf;               // peak_modulation / modulation; peaks
  double avg_mtf;                // mean sample modulation / modulation; peaks
  char alias_mark;               // ' ' or '*' (aliasing detected); sampling, aliasing
  double reflectance;            // 10^-density (density patches); reader
  double area_x[4];              // x (mm) of the measuring-area corners: UL, UR, LL, LR; patch boundaries
  double area_y[4];              // y (mm) of the same corners; patch boundaries
  int area_col[4];               // working-image column of the same corners; patch boundaries
  int area_row[4];               // working-image row of the same corners; patch boundaries
  int gray_min;                  // lowest gray present in a density patch; density
  int gray_max;                  // highest gray present in a density patch; density
  int kept_count;                // pixels kept after trimming a density patch; density
  int stat_count;                // density patch: pixels trimmed at both ends (fliers); density
  double stat_mean;              // density: untrimmed mean gray; sine: mean sample modulation
  double stat_sd;                // sd of the gray (density) or of the sample modulations (sine)
  int peak_gray;                 // rounded average gray of the peak that gave peak_modulation; peaks
  int valley_gray;               // rounded average gray of the valley that gave peak_modulation; peaks
  int* hist_high;                // verbose, sine patches: samples per rounded peak gray; sampling, peaks
  int* hist_low;                 // verbose, sine patches: samples per rounded valley gray; sampling, peaks
  int alias_cases;               // number of aliasing test cases; aliasing
  int alias_decim_over;          // cases whose ratio exceeded the decimation test value; aliasing
  double alias_ratio_sum;        // sum of the aliasing ratios; aliasing
  double alias_ratio_over_sum;   // sum of the ratios above the test value; aliasing
  DeviceFit device_fit;          // whether device_mtf holds a value, and why not; device MTF
  double device_mtf;             // least-squares sine amplitude / mean / modulation; device MTF
  double device_mtf_se;          // its standard error; device MTF
  long area_pixels;              // sine and bar patches: measuring-area pixels inside the image; clipping
  long dark_clipped;             // of them at gray 0; clipping
  long light_clipped;            // of them at g_max_pixel_value; clipping
};

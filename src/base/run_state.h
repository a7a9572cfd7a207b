// The run state: every program-wide variable of mtf, as the fields of one
// record. All fields start at zero; the run loop resets the per-run ones at
// the start of every pass and the stages overwrite the rest.
//
// Stated exceptions, file-local statics that hold no result of a run:
// - report_output.cc: the open report's descriptor, name and memory buffer,
//   and whether standard output has failed (said once per program). They
//   belong to the report writer alone; tests point g_mtfout at streams of
//   their own, and only the stream opened there is appended to the file.
// - console.cc: the streams a CapturedConsole puts in place of standard
//   output and error while a companion calls a stage; null otherwise.
// - sampling.cc row_array_data, aliasing.cc's spectrum, segment_dft.cc's
//   transform plans and buffer: scratch space reused from one profile to the
//   next to spare an allocation per profile; every call overwrites what it
//   reads, and a plan is rebuilt when the segment length changes.
// - run_loop.cc after_stages_hook and after_stages_context (set by
//   set_after_stages_hook), image_opener.cc's installed reader (set by
//   set_image_opener): a companion program's choices, made once before its
//   runs and held for all of them, so reset_run_state() must not clear them.
#pragma once

#include <cstdio>

#include "base/target_patch.h"

typedef struct tiff TIFF;
// The tone stages' tables (tone/tone_types.h), held here by pointer only.
struct GreyReflectancePair;
struct ReflectanceKnot;

constexpr int kNameSize = 80;         // text input buffers, terminator included
constexpr int kPathSize = 4096;       // image and data file names: up to the system path limit
constexpr int kMaxProblems = 60;      // lines in the problem list
constexpr int kProblemLineSize = 132; // bytes per problem line, terminator included

struct RunState {
  // --- run options and inputs (options, interactive inputs) ---
  char image_filename[kPathSize];   // image file name; command line or prompt
  char data_filename[kPathSize];    // target data file name; command line or prompt
  char g_streamline_args;           // 1: inputs came from the command line; cleared after every run
  char g_print_average_mtf;         // option a
  char g_refine_corners;            // option b
  signed char g_user_requestcurve;  // option c: low 8 bits of the typed curve code (signed), 0 automatic
  char g_debug;                     // option d: write the diagnostic image
  char g_diagnostic_copy;           // paint the diagnostic copy without option d, for a companion's hook; set by the run loop
  char g_extended;                  // option e: verbose output
  char g_reversepolarity;           // option f: invert the image values
  int g_digital_camera;             // option g: digital camera assessment
  char g_printer;                   // option p: printer assessment
  char g_compare_userset;           // specification chosen: 0 none, 1 Appendix F (k), 2 PIV (j)
  char g_spec[11];                  // "PIV" or "Appendix F"
  char g_compare;                   // specification applied this run (copy of g_compare_userset, may be cleared)
  signed char g_followcurve;        // gray-to-reflectance curve code in use (5..9, 0 automatic); may be negative
  float g_input_test_pattern_xul;   // entered upper-left corner, scan column (refined with option b)
  float g_input_test_pattern_yul;   // entered upper-left corner, scan row
  float g_input_test_pattern_xur;   // entered upper-right corner, scan column
  float g_input_test_pattern_yur;   // entered upper-right corner, scan row
  float g_input_test_pattern_xll;   // entered lower-left corner, scan column
  float g_input_test_pattern_yll;   // entered lower-left corner, scan row
  char g_scan_orient;               // measurement direction: 0 horizontal, 1 vertical; 0 once the image is loaded
  int g_upright;                    // bar target orientation, degrees: 0, 90, -90 or 180
  unsigned g_printer_ppi;           // printer resolution, pixels per inch; 500 at run start
  double g_obj_img_scale;           // target-to-image scale; 1.0 unless option g
  double g_FL;                      // lens focal length, mm; 0 when a scale factor was entered
  double g_target_distance;         // target distance, inches

  // --- report and problem list ---
  FILE* g_mtfout;                   // in-memory report stream, appended to MTFOUT.txt at run end
  short g_problem_count;            // stored problem lines, 0..60; 0 at run start
  char g_problem_type[kMaxProblems];              // kind per line: 0 general, 1 specification
  char g_problems[kMaxProblems][kProblemLineSize];// the problem lines
  short g_IQS_problem_count;        // specification problems raised, dropped ones included
  char too_many_problems;           // a problem was dropped because the list was full
  int need_spec_footnote;           // 0, or the target resolution (ppi) to cite in the footnote
  int g_UL_auto_crnr_err;           // automatic refinement failed for the upper-left corner
  int g_UR_auto_crnr_err;           // ... upper-right corner
  int g_LL_auto_crnr_err;           // ... lower-left corner

  // --- image ---
  unsigned g_scan_cols;             // width of the image file, pixels
  unsigned g_scan_rows;             // height of the image file, pixels
  unsigned short g_bps;             // bits per sample: 8 or 16
  int g_bytes_per_pixel;            // (g_bps + 7) / 8
  int g_max_pixel_value;            // 2^g_bps - 1
  unsigned short g_photometric;     // 0 minimum is white, 1 minimum is black
  char g_pgm;                       // the file was read as binary PGM
  unsigned g_scan_header;           // byte offset of the pixel data in a PGM or raw file
  int g_scan_image_file_id;         // descriptor of an open PGM or raw image; 0 for TIFF
  int g_row_mem;                    // bytes per file row
  short g_input_row_start;          // copy window: first row (0)
  short g_input_last_row;           // copy window: last row
  short g_input_column_start;       // copy window: first column (0)
  short g_input_last_column;        // copy window: last column
  short g_input_width;              // copy window width
  short g_input_height;             // copy window height
  short g_input_width_mo;           // width minus 1
  short g_input_height_mo;          // height minus 1
  void* g_image_array;              // working image: uint8 or uint16 per pixel, row-major, upright
  unsigned char* g_image_array_modified; // diagnostic copy (option d or g_diagnostic_copy), 8-bit; 0, 254, 255 reserved for marks
  short g_orientation;              // turn code of the loaded scan (scan_turn.h); set by read_in_image
  unsigned g_total_image_width;     // working image width, pixels
  unsigned g_total_image_height;    // working image height, pixels
  TIFF* dtif;                       // the diagnostic image being written
  char g_debug_file_name[kNameSize];// name of the diagnostic image

  // --- target and geometry ---
  TargetPatch* g_test_pattern;      // the patch table
  unsigned g_number_of_patches;     // number of patch records
  short g_bartarget;                // 0 sine target, 1 bar target, 2 while the data file is read
  short g_nonlinear;                // bar target: a nonlinear input/output table is present
  char g_serial_number[kNameSize + 1]; // target serial number, at most 80 characters
  unsigned short g_corners_read;    // patches typed as corner patches; 4 for a bar target
  int density_order_correction;     // 1 when the density values were reordered
  double g_target_width;            // stated target width, inches
  double g_target_height;           // stated target height, inches
  double g_target_width_in_mm;      // stated target width, mm (after printer scaling)
  double g_target_height_in_mm;     // stated target height, mm
  int g_target_res;                 // resolution class, ppi: 500 or 1000
  double g_ppi_horz;                // measured resolution along working-frame rows, pixels per inch
  double g_ppi_vert;                // measured resolution along working-frame columns, pixels per inch
  double g_skew_horz;               // skew of the horizontal target edge, radians
  double g_skew_vert;               // skew of the vertical target edge, radians
  double g_skew_avg;                // average skew, radians; never exactly 0
  double g_patch_width;             // corner patch width, inches (second record)
  double g_patch_height;            // corner patch height, inches
  float g_test_pattern_xul, g_test_pattern_yul;  // outer corners: scan pixels, then working pixels
  float g_test_pattern_xur, g_test_pattern_yur;
  float g_test_pattern_xll, g_test_pattern_yll;
  float g_test_pattern_xlr, g_test_pattern_ylr;
  float g_orig_test_pattern_xul, g_orig_test_pattern_yul;  // outer corners as first computed, scan pixels
  float g_orig_test_pattern_xur, g_orig_test_pattern_yur;
  float g_orig_test_pattern_xll, g_orig_test_pattern_yll;
  float g_orig_test_pattern_xlr, g_orig_test_pattern_ylr;
  int g_test_pattern_corner[4];     // corner patch indices: UL, UR, LR, LL

  // --- tone curve ---
  double g_slope;                   // straight line: gray = slope * reflectance + intercept
  double g_intercept;
  double g_high_throw_out;          // highest usable gray in a sine patch
  double g_low_throw_out;           // lowest usable gray in a sine patch
  unsigned** avg_index;             // averaged density groups 1..number_of_averages (entry 0 null)
  int number_of_averages;           // averaged groups that remain
  int number_unique_density_patches;// density points after folding
  int curve_type;                   // spline proposal (6, 7, 8) or 9 when the S-curve wins
  double maxreflect;                // largest reflectance of the point table
  double minreflect;                // smallest reflectance of the point table
  GreyReflectancePair* grey_reflectance_pairs; // point table sorted by gray
  int number_grey_pairs;            // entries in the point table
  double g_a, g_c, g_k, g_m;        // S-curve parameters
  ReflectanceKnot* sort_reflectance;// density points sorted by reflectance, with the inverse spline

  // --- sine analysis ---
  int g_C1, g_C2, g_C3, g_C4;       // measuring-area corner columns: UL, UR, LL, LR
  int g_R1, g_R2, g_R3, g_R4;       // measuring-area corner rows
  int g_cr;                         // row last produced by next_ep_pair; -1 before the first call
  char g_walk_at_start;             // 1 from start_area_walk to the first next_ep_pair: g_cr = -1
                                    // cannot say so, -1 being a real row of an area above the image
  int g_lc, g_rc;                   // inclusive column span of row g_cr
  double g_l;                       // 0.8 x the patch width in pixels
  int g_mod_array_cnt;              // samples stored for the current patch
  int limit_g_mod_array_cnt;        // capacity of each sample array
  unsigned short* g_mod_peak_array; // rounded average peak gray per sample
  unsigned short* g_mod_valley_array; // rounded average valley gray per sample
  double* g_modulation_array;       // modulation samples of the current patch
  FILE* mtftmp;                     // anonymous temporary file of the verbose aliasing text
  int decim_over;                   // segments classified as decimation (verbose)
  int totcases;                     // segments examined (verbose)
  double ratio_sum;                 // sum of secondary ratios (verbose)
  double ratio_over_sum;            // sum of secondary ratios of decimation segments (verbose)
};

// The one run state of the program.
extern RunState rs;

// Returns the run state to its program-start value (all zero). Tests call
// it to start from a fresh state; it frees nothing.
void reset_run_state();

// Frees everything the run state owns (the patch table with its verbose
// histograms, the working image and its diagnostic copy, the diagnostic
// TIFF, the density groups, the point tables, the sample arrays, the
// aliasing text) and clears those pointers and their counts. The run loop
// calls it after every image; tests and fuzz harnesses after every run.
void free_run_state();

// Frees the averaged density groups and clears number_of_averages; the
// density stage calls it before it folds the patches again.
void free_density_groups();

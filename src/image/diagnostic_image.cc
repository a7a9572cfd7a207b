// The diagnostic image: the line painter that marks measuring areas and
// sampled rows in the diagnostic copy, the last marks (outlines and corners),
// and the writer that stores the copy as a palette TIFF the way the scan lies.
#include "image/diagnostic_image.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/rounding.h"
#include "base/run_state.h"
#include "image/scan_turn.h"
#include "image/target_frame.h"

// Marks are painted into an 8-bit copy in the working frame, and the copy is turned back to the
// scan's frame row by row as it is written. Lines and single points both go through paint, which
// clips to the copy, so callers may pass positions outside it. finish_diagnostic_copy has to run
// before write_diagnostic_image, which closes the TIFF. The mark values double as palette indices:
// diagnostic_colours gives them their colours and leaves the other values gray.
static constexpr unsigned char kAreaMark = 0;       // measuring areas, operator's corner points
static constexpr unsigned char kCornerMark = 254;   // sampled lines, computed outer corners
static constexpr unsigned char kOutlineMark = 255;  // patch outlines
static constexpr int kOutlinePeriod = 8;
static constexpr int kStripBytes = 8192;  // bytes per strip of the written image

// Does nothing when there is no copy. The range test is written as a negated "inside" so that a
// NaN position, which fails every comparison, is dropped too. The casts cut fractions off: column
// 12.7 paints column 12.
static void paint(double col, double row, unsigned char value) {
  if (!rs.g_image_array_modified ||
      !(col >= 0 && row >= 0 && col < rs.g_total_image_width && row < rs.g_total_image_height))
    return;
  rs.g_image_array_modified[(size_t)row * rs.g_total_image_width + (size_t)col] = value;
}

// Tests the absolute row or column, not the distance from the line's start, so clipping a line
// does not shift its gaps. With period 8, positions 0, 8 and 16 stay unpainted.
static bool dashed_out(long i, int period) { return period != 0 && i % period == 0; }

void draw_bound(int c1, int r1, int c2, int r2, unsigned char value, int period) {
  // Loops run over the part of the line's span inside the copy only, so far
  // away end points cost nothing.
  const long last_col = (long)rs.g_total_image_width - 1,
             last_row = (long)rs.g_total_image_height - 1;
  if (c1 == c2) {
    const long from = std::max<long>(std::min(r1, r2), 0),
               to = std::min<long>(std::max(r1, r2), last_row);
    for (long y = from; y <= to; y++)
      if (!dashed_out(y, period)) paint(c2, y, value);
    return;
  }
  // Vertical lines have returned above, so the divisor is not zero; the differences are taken in
  // double so that far apart end points cannot overflow int.
  const double g = ((double)r2 - r1) / ((double)c2 - c1);
  // Stepping along the longer axis leaves no holes in a solid line. From (10, 0) to (13, 6) the
  // slope is 2, so row 5 paints column trunc(10 + 5 / 2) = 12. The start is the end with the
  // smaller row, and clipping moves only the loop, not the origin that positions are computed
  // from.
  if (std::fabs(g) >= 1.0) {
    const long xs = (r1 < r2) ? c1 : c2, ys = std::min(r1, r2);
    const long to = std::min<long>(std::max(r1, r2), last_row);
    for (long y = std::max<long>(ys, 0); y <= to; y++)
      if (!dashed_out(y, period)) paint(std::trunc(xs + (y - ys) / g), y, value);
  } else {
    const long xs = std::min(c1, c2), ys = (c1 < c2) ? r1 : r2;
    const long to = std::min<long>(std::max(c1, c2), last_col);
    for (long x = std::max<long>(xs, 0); x <= to; x++)
      if (!dashed_out(x, period)) paint(x, std::trunc(ys + (x - xs) * g), value);
  }
}

// Outline of every patch rectangle, dashed, with its corners marked.
static void paint_patch_outlines() {
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    const double X[4] = {p.x, p.x + p.width, p.x, p.x + p.width};
    const double Y[4] = {p.y, p.y, p.y + p.height, p.y + p.height};
    int col[4], row[4];
    for (int j = 0; j < 4; j++) {
      double c, r;
      target_mm_to_working(X[j], Y[j], &c, &r);
      col[j] = NINT(c);
      row[j] = NINT(r);
      // Painted on its own because a dashed line leaves out an end point whose row or column is a
      // multiple of the period.
      paint(col[j], row[j], kOutlineMark);
    }
    // The corners are stored row by row, so the walk 0, 1, 3, 2 follows the edges; 0, 1, 2, 3
    // would draw diagonals.
    draw_bound(col[0], row[0], col[1], row[1], kOutlineMark, kOutlinePeriod);
    draw_bound(col[1], row[1], col[3], row[3], kOutlineMark, kOutlinePeriod);
    draw_bound(col[3], row[3], col[2], row[2], kOutlineMark, kOutlinePeriod);
    draw_bound(col[2], row[2], col[0], row[0], kOutlineMark, kOutlinePeriod);
  }
}

// The input points are still in the scan's frame and are turned here, while the outer corners were
// already carried into the working frame at loading and must not be turned again. Computed corners
// come last, so they win where both fall on one pixel.
static void paint_corner_points(short orientation) {
  const float C = (float)rs.g_scan_cols - 1, R = (float)rs.g_scan_rows - 1;
  const float xs[3] = {rs.g_input_test_pattern_xul, rs.g_input_test_pattern_xur,
                       rs.g_input_test_pattern_xll};
  const float ys[3] = {rs.g_input_test_pattern_yul, rs.g_input_test_pattern_yur,
                       rs.g_input_test_pattern_yll};
  for (int i = 0; i < 3; i++) {
    float col, row;
    turn_scan_point<float>(orientation, xs[i], ys[i], C, R, &col, &row);
    paint(std::trunc(col), std::trunc(row), kAreaMark);
  }
  paint(NINT(rs.g_test_pattern_xul), NINT(rs.g_test_pattern_yul), kCornerMark);
  paint(NINT(rs.g_test_pattern_xur), NINT(rs.g_test_pattern_yur), kCornerMark);
  paint(NINT(rs.g_test_pattern_xll), NINT(rs.g_test_pattern_yll), kCornerMark);
  paint(NINT(rs.g_test_pattern_xlr), NINT(rs.g_test_pattern_ylr), kCornerMark);
}

void finish_diagnostic_copy(short orientation) {
  if (!rs.g_image_array_modified) return;
  paint_patch_outlines();
  paint_corner_points(orientation);
}

// In the order of the mark values kAreaMark, kOutlineMark, kCornerMark.
const DiagnosticMark kDiagnosticMarks[3] = {
    {{252, 141, 98}, "measuring area of each patch, valleys found along the sampled rows, corner points given"},
    {{102, 194, 165}, "patch outlines (dashed), peaks found along the sampled rows"},
    {{141, 160, 203}, "first row of each group of sampled rows, computed outer corners"},
};

void diagnostic_colours(unsigned char rgb[256][3]) {
  for (int v = 0; v < 256; v++) rgb[v][0] = rgb[v][1] = rgb[v][2] = (unsigned char)v;
  // Must keep the order of kDiagnosticMarks, since the loop pairs the two by index. Image content
  // never takes these three values because the copy is filled with 1 to 253.
  const unsigned char marks[3] = {kAreaMark, kOutlineMark, kCornerMark};
  for (int m = 0; m < 3; m++)
    for (int c = 0; c < 3; c++) rgb[marks[m]][c] = kDiagnosticMarks[m].rgb[c];
}

static void set_colour_map() {
  unsigned char rgb[256][3];
  diagnostic_colours(rgb);
  uint16_t red[256], green[256], blue[256];
  for (int v = 0; v < 256; v++) {
    // TIFF colour maps hold 16-bit entries, so the 8-bit value moves to the high byte: 252 becomes
    // 64512.
    red[v] = (uint16_t)(rgb[v][0] << 8);
    green[v] = (uint16_t)(rgb[v][1] << 8);
    blue[v] = (uint16_t)(rgb[v][2] << 8);
  }
  TIFFSetField(rs.dtif, TIFFTAG_COLORMAP, red, green, blue);
}

static void set_tags() {
  TIFFSetField(rs.dtif, TIFFTAG_IMAGEWIDTH, (uint32_t)rs.g_scan_cols);
  TIFFSetField(rs.dtif, TIFFTAG_IMAGELENGTH, (uint32_t)rs.g_scan_rows);
  TIFFSetField(rs.dtif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(rs.dtif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(rs.dtif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(rs.dtif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(rs.dtif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
  TIFFSetField(rs.dtif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  // libtiff computes the line size from the width, samples and bits set above, so this has to
  // follow them. A 3000 pixel line gives 2 rows per strip; a line over 8192 bytes gives 0, raised
  // to 1 below.
  const tmsize_t line = TIFFScanlineSize(rs.dtif);
  const uint32_t rows_per_strip = line > 0 ? (uint32_t)(kStripBytes / line) : 0;
  TIFFSetField(rs.dtif, TIFFTAG_ROWSPERSTRIP, rows_per_strip ? rows_per_strip : 1u);
  // Needs the bits per sample set first, as libtiff derives the map's length from them.
  set_colour_map();
}

// Each scan pixel takes the value at the working position the loader gave it.
unsigned char* diagnostic_scan_row(short orientation, unsigned y, unsigned char* buf) {
  unsigned char* copy = rs.g_image_array_modified;
  // Returns a pointer into the copy itself and leaves buf untouched, so callers must use the
  // result, not buf, and must not free it.
  if (orientation == 3) return copy + (size_t)y * rs.g_total_image_width;
  const long C = (long)rs.g_scan_cols - 1, R = (long)rs.g_scan_rows - 1;
  for (long x = 0; x <= C; x++) {
    long col, row;
    turn_scan_point<long>(orientation, x, (long)y, C, R, &col, &row);
    buf[x] = copy[(size_t)row * rs.g_total_image_width + (size_t)col];
  }
  return buf;
}

void write_diagnostic_image(short orientation) {
  if (!rs.dtif || !rs.g_image_array_modified) return;
  // At least one byte is requested, so a null result means a failed allocation and not an empty
  // row.
  unsigned char* buf = (unsigned char*)calloc(rs.g_scan_cols ? rs.g_scan_cols : 1, 1);
  if (!buf) {
    fprintf(stderr, "\nCannot allocate memory to save diagnostic output image: %s\n\n",
            rs.g_debug_file_name);
    return;
  }
  fprintf(stderr, "\nWriting out diagnostic image (TIF): %s      ", rs.g_debug_file_name);
  fflush(stderr);
  set_tags();
  // A failed row is reported and the remaining rows are still written.
  for (unsigned y = 0; y < rs.g_scan_rows; y++)
    if (TIFFWriteScanline(rs.dtif, diagnostic_scan_row(orientation, y, buf), y, 0) != 1)
      fprintf(stderr, "\nBad data write on imageline %d\n\n", (int)y);
  TIFFClose(rs.dtif);
  // Makes a second call return at the first test instead of using the closed handle.
  rs.dtif = nullptr;
  fprintf(stderr, "Done\n");
  free(buf);
}

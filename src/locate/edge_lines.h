// Sub-pixel positions of a straight dark-to-paper edge of the target and the
// line through them.
#pragma once

#include <vector>

#include "image/stored_image.h"
#include "locate/affine.h"

// Beyond this distance from an edge (mm) its blur has died out at the
// sharpness of the scans measured (blur sigma up to 0.1 mm).
constexpr double kRampMm = 0.4;
// How far beyond the ramp the levels of one scan line are read (mm): deep
// into the dark, where a fall-off's change across the edge scales a small
// level; less far into the paper, where it moves the level the ramp is read
// against.
constexpr double kDarkLevelMm = 2.0;
constexpr double kPaperLevelMm = 0.6;

// A piece of a patch edge in target millimetres with what lies on each side:
// uniform dark for dark_depth mm along the normal, paper for paper_depth mm
// against it.
struct EdgeRun {
  double x0, y0, x1, y1;  // ends of the piece, mm
  double nx, ny;          // unit normal toward the dark side, mm frame
  double dark_depth, paper_depth;
  double search_mm = 0;       // the edge may lie this far from where T puts it
  bool line_levels = false;   // levels per scan line, else per run
};

struct EdgePoint {
  double col, row;
};

// The scan's gray values as reflectance: through the table the density
// patches give, so that an edge's blur stays symmetric whatever the tone
// curve; identity (turned when the scan stores the paper dark) until then.
struct GrayView {
  const StoredImage* img = nullptr;
  std::vector<double> value;  // per stored gray value
  double at(unsigned col, unsigned row) const { return value[img->at(col, row)]; }
};

// The view with values rising with the gray, or falling when `flipped`.
GrayView plain_view(const StoredImage& img, bool flipped);

// The view through points (gray, reflectance) of the patches: piecewise
// linear between them in the order of the grays, the reflectance made
// monotone, the end segments carried on beyond. False for fewer than two
// distinct grays.
bool linearised_view(const StoredImage& img, std::vector<std::pair<double, double>> points,
                     GrayView* view);

// Appends one point per scan row (edges that run down the scan) or column
// (edges that run across) crossing the run under the map T. Along that row
// or column the edge lies where the sum of the gray values, scaled to 0 on
// the dark and 1 on the paper level, says: for a straight edge a symmetric
// blur and the pixel's own area keep that sum, so the position is unbiased.
// With search_mm the window is first centred on the steepest fall toward
// the dark side within that distance. The levels come from the window's
// ends, averaged over the run, or with line_levels from each line's own
// ends and beyond. Rows whose window leaves the image are skipped.
void edge_points(const GrayView& img, const Affine& T, const EdgeRun& run,
                 std::vector<EdgePoint>* points);

// A fitted line: a point on it and its unit direction; the RMS distance of
// the points kept and their number.
struct EdgeLine {
  double col = 0, row = 0, dc = 0, dr = 1;
  double rms = 0;
  int n = 0;
};

// Least-squares line through the points (column as a function of row when
// `down` is set, else row as a function of column), fitted again without
// the points more than 3 RMS (at least 0.5 px) away. False for fewer than 5
// points.
bool fit_edge_line(const std::vector<EdgePoint>& points, bool down, EdgeLine* line);

// Crossing of two lines; false when they are (nearly) parallel.
bool intersect_lines(const EdgeLine& a, const EdgeLine& b, double* col, double* row);

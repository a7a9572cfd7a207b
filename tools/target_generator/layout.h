// The physical design of a generated target: its outer size and every patch
// in target millimetres (origin at the upper-left outer corner, x right,
// y down), with the reflectances the renderer paints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PatchKind { corner, density, sine, bar };

struct Patch {
  std::string name;  // at most 8 characters
  PatchKind kind;
  double x, y, w, h;       // mm
  double density = 0;      // corner and density patches
  double reflectance = 0;  // corner and density patches: 10^-density; bar patterns: the bars
  double mean = 0;         // sine patches: mean reflectance
  double modulation = 0;   // sine and bar patches: (Rmax - Rmin) / (Rmax + Rmin)
  double frequency = 0;    // sine and bar patches, cycles/mm
  int bars = 0;            // bar patterns: number of bars
};

struct TargetDesign {
  bool bar_target = false;
  std::string serial;
  double width = 0, height = 0;  // mm
  double paper = 0;              // reflectance of the paper between patches and around the target
  std::vector<Patch> patches;    // in data-file order
  std::vector<Patch> frame;      // dark lines printed on the target edge, in no data file
  std::vector<std::string> upright_description;  // "##" lines of the data file
};

// Frequencies of the standard series, 1 cycle/mm upward, that do not exceed
// `nyquist` (cycles/mm); at least the 1 cycle/mm patch.
std::vector<double> frequencies_up_to(double nyquist);

// Arrangement of a sine target: corner patches at the four outer corners,
// density patches in two bands between them (along the top and bottom
// edges, or down the left and right ones), the sine patches in rows in the
// rest. The defaults give the standard target of about 3 x 2 inches.
struct SineLayout {
  double width = 76, height = 50;  // mm
  double corner = 6;               // corner patch side, mm
  double band = 6;                 // density band depth (at most the corner side), mm
  double clearance = 2;  // paper between the corner patches, the bands and the sine rows, mm
  int densities = 12;    // even, at least 4
  bool columns = false;  // density bands down the left and right edges
  int sine_rows = 2;
  // Density step (0 lightest) at each band place, in reading order of the
  // upper (left) band and then the lower (right) one; empty: light to dark.
  // The lightest step must sit at the first place and the darkest at the
  // last, each the other's point mirror, so that a half turn shows.
  std::vector<int> order;
};

// Arrangement of a bar target's patterns, frequency rising in reading
// order. The defaults give the standard layout: two rows, the outermost
// bars on the target rectangle.
struct BarLayout {
  enum class Rows { one, two, grid } rows = Rows::two;
  double margin = 0;            // paper between the patterns and the target edge, mm
  double frame = 0;             // width of a dark line on the target edge, mm; 0 none
  double gap = 2, row_gap = 3;  // paper between patterns along a row and between rows, mm
  // Per pattern, cycled: bars (3 to 12; empty: 5 per cycle/mm, at least 5)
  // and heights in mm (empty: 10 mm).
  std::vector<int> bars;
  std::vector<double> heights;
  std::vector<double> below;  // patterns under 1 cycle/mm put before the series, cycles/mm
};

// Sine target: four corner patches, density patches from 0.05 to 1.90
// density, and one sine patch per frequency.
TargetDesign make_sine_target(const std::vector<double>& frequencies, double modulation,
                              const SineLayout& layout = SineLayout());

// Bar target: one pattern of black bars per frequency, each starting with a
// bar at its left edge; the patterns' bounding box, grown by the margin,
// is the target rectangle.
TargetDesign make_bar_target(const std::vector<double>& frequencies,
                             const BarLayout& layout = BarLayout());

// Why the layout cannot be drawn, or "".
std::string layout_problem(const SineLayout& layout, size_t frequencies);
std::string layout_problem(const BarLayout& layout);

// A random layout that passes layout_problem, drawn from `seed` alone (the
// same seed gives the same layout on every machine): a sine target's size,
// corner patches, density bands and their order, and sine rows for
// `frequencies` patches; a bar target's rows, margin, frame, bars, heights,
// gaps and patterns below 1 cycle/mm.
SineLayout random_sine_layout(uint64_t seed, size_t frequencies);
BarLayout random_bar_layout(uint64_t seed);

// The physical design of a generated target: its outer size and every patch
// in target millimetres (origin at the upper-left outer corner, x right,
// y down), with the reflectances the renderer paints.
#pragma once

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
  std::vector<std::string> upright_description;  // "##" lines of the data file
};

// Frequencies of the standard series, 1 cycle/mm upward, that do not exceed
// `nyquist` (cycles/mm); at least the 1 cycle/mm patch.
std::vector<double> frequencies_up_to(double nyquist);

// Sine target of about 3 x 2 inches: four corner patches, twelve density
// patches from 0.05 to 1.90 density, and one sine patch per frequency.
TargetDesign make_sine_target(const std::vector<double>& frequencies, double modulation);

// Bar target: one pattern of black bars per frequency, each starting with a
// bar at its left edge; the outermost bars define the target rectangle.
TargetDesign make_bar_target(const std::vector<double>& frequencies);

// The target as a model for the location: every patch's place and size in
// target millimetres, as the target data file gives them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ModelPatch {
  char kind;          // 'c' corner, 'd' density, 's' sine, 'b' bar pattern
  double x, y, w, h;  // mm, target frame (origin at the upper-left outer corner, y down)
  double density;     // corner and density patches, else 0
  double frequency;   // sine and bar patches, cycles/mm, else 0
};

struct TargetModel {
  bool bar = false;               // bar target (else sine)
  double width = 0, height = 0;   // mm
  std::vector<ModelPatch> patches;
  int corner[4] = {0, 0, 0, 0};   // sine targets: corner patch indices, UL, UR, LR, LL
};

// Reads the data file through the measurement's own reader (its console
// messages not shown). False with *error set to one line when the file cannot be read
// or the reader refuses it. Leaves the run state's patch table empty.
bool read_target_model(const std::string& path, TargetModel* out, std::string* error);

// Paper (mm, at most `cap`) beside an edge of patch `self`: from the edge at
// `at` along x (a vertical edge spanning [s0, s1] in y) or along y (a
// horizontal one spanning [s0, s1] in x), in direction dir (+1 or -1), to
// the next patch.
double paper_beside(const TargetModel& m, size_t self, bool vertical, double at, double s0,
                    double s1, int dir, double cap);

// The target model from the measurement's data file reader. The reader
// writes its notes to the console and ends the run on a file it refuses;
// here its notes are collected unseen and such an end turned into one line.
#include "locate/target_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/input_file.h"
#include "base/mtfexit.h"
#include "base/run_state.h"
#include "target/target_data.h"

bool read_target_model(const std::string& path, TargetModel* out, std::string* error) {
  if (special_file(path)) {
    *error = path + ": is not a regular file";
    return false;
  }
  FILE* probe = fopen(path.c_str(), "r");
  if (!probe) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  fclose(probe);
  unsigned white = 0, black = 0, lowfreq = 0;
  int ok;
  try {
    CapturedConsole quiet;
    ok = get_target_data(path.c_str(), &white, &black, &lowfreq);
  } catch (const ProgramEnd&) {
    free_run_state();
    rs.g_number_of_patches = 0;
    *error = path + ": not a target data file the measurement accepts";
    return false;
  }
  if (!ok) {
    *error = path + ": cannot be read as a target data file";
    return false;
  }
  *out = TargetModel();
  out->bar = rs.g_bartarget == 1;
  out->width = rs.g_target_width_in_mm;
  out->height = rs.g_target_height_in_mm;
  for (unsigned i = 0; i < rs.g_number_of_patches; ++i) {
    const TargetPatch& p = rs.g_test_pattern[i];
    ModelPatch m;
    m.kind = p.kind == 1 ? (p.corner ? 'c' : 'd') : out->bar ? 'b' : 's';
    m.x = p.x;
    m.y = p.y;
    m.w = p.width;
    m.h = p.height;
    m.density = p.kind == 1 ? p.density : 0;
    m.frequency = p.kind == 1 ? 0 : p.frequency;
    out->patches.push_back(m);
  }
  for (int k = 0; k < 4; ++k) {
    out->corner[k] = rs.g_test_pattern_corner[k];
    if (!out->bar) out->patches[out->corner[k]].kind = 'c';
  }
  free(rs.g_test_pattern);
  rs.g_test_pattern = nullptr;
  rs.g_number_of_patches = 0;
  return true;
}

namespace {
const double kAbuttingMm = 1e-3;
}  // namespace

double paper_beside(const TargetModel& m, size_t self, bool vertical, double at, double s0,
                    double s1, int dir, double cap) {
  double d = cap;
  for (size_t j = 0; j < m.patches.size(); ++j) {
    const ModelPatch& p = m.patches[j];
    if (j == self || p.w <= 0 || p.h <= 0) continue;
    const double lo = vertical ? p.y : p.x, hi = vertical ? p.y + p.h : p.x + p.w;
    if (hi <= s0 + kAbuttingMm || lo >= s1 - kAbuttingMm) continue;
    const double near = vertical ? (dir > 0 ? p.x : p.x + p.w) : (dir > 0 ? p.y : p.y + p.h);
    const double gap = dir * (near - at);
    // The reader keeps the places in single precision: abutting patches
    // may overlap by a few tenths of a micrometre.
    if (gap >= -kAbuttingMm) d = std::min(d, std::max(0.0, gap));
  }
  return d;
}

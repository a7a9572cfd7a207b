// Runs the target generator in a scratch folder and reads back what it
// wrote: the image through libtiff (or as PGM/raw bytes), the ground truth
// and the target data file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/harness.h"
#include "support/ground_truth.h"

struct GrayImage {
  int width = 0, height = 0, bits = 0;
  int photometric = -1, compression = -1;  // TIFF tags; -1 for PGM and raw
  std::vector<uint16_t> value;
  double at(int col, int row) const { return value[static_cast<size_t>(row) * width + col]; }
};

// Reads a TIFF with libtiff; empty image (width 0) when it cannot.
GrayImage read_tiff(const std::string& path);

// One record of a target data file as the reader will see it.
struct DataPatch {
  std::string name;
  char type = 0;
  double x = 0, y = 0, w = 0, h = 0;
  double density = 0, modulation = 0, frequency = 0;
};
struct DataFile {
  std::string serial;
  unsigned count = 0;
  double width = 0, height = 0;
  std::vector<DataPatch> patches;
  std::vector<std::string> trailing;  // data lines after the last patch
};

struct Generated {
  RunResult run;
  GroundTruth truth;
  DataFile data;
  std::string image_path;
};

// Runs the target generator in `dir` with the given arguments. Which
// generator is fixed when the library is built: the build's own mtf-target,
// or (for a sanitizer build whose tests only need its images) a release
// build's, which renders the same images many times faster.
RunResult run_generator(const ScratchDir& dir, const std::vector<std::string>& args);

// Runs the generator in `dir` with output prefix "t" and the given options.
Generated generate(const ScratchDir& dir, std::vector<std::string> options);

// The whole generation of one target: design, placement, rendering, the
// three files, and the mtf command that measures the image.
#pragma once

#include <string>

#include "target_generator/options.h"

struct GeneratedFiles {
  std::string image, data, truth;  // paths written
  std::string command;             // shell command that runs mtf on the image
};

// Returns "" or a one-line error.
std::string generate_target(const GeneratorOptions& opt, GeneratedFiles& files);

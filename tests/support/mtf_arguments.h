// The streamlined mtf command line that measures a generated target, built
// from its ground truth.
#pragma once

#include <string>
#include <vector>

#include "support/ground_truth.h"

// Image name, data file name, the three inner corners as the ground truth
// gives them, the direction and, for a bar target, the rotation (without
// the program name). A missing item gives an empty argument.
std::vector<std::string> mtf_arguments(const GroundTruth& truth);

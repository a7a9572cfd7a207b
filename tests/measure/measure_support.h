// What the tests of mtf-measure share: the corner arguments of a generated
// target, the values of the JSON files it writes, and a scan made clipped.
#pragma once

#include <string>
#include <vector>

#include "support/ground_truth.h"
#include "support/scratch_dir.h"
#include "support/generated_target.h"

// The arguments after the two file names in mtf's streamlined command.
std::vector<std::string> corner_args(const GroundTruth& truth);

// The first six of them as the value of --corners.
std::string corners_flag(const std::vector<std::string>& args);

// The value of `key` in a JSON text as written by mtf-measure, "" when absent.
std::string json_value(const std::string& json, const std::string& key);

// The generated scan t.tif with every pixel of one sine patch that lies in
// the darkest `share` of the patch's gray range set to gray 0: an upright
// scan, the patch's rectangle from the data file and the outer corner.
void clip_valleys(const ScratchDir& dir, const Generated& g, const std::string& patch, double share);

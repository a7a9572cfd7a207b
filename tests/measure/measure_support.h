// What the tests of mtf-measure share: the corner arguments of a generated
// target, the values of the JSON files it writes, and a scan made clipped.
#pragma once

#include <functional>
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

// Rewrites the generated scan t.tif (an upright one) with every pixel of
// one patch's rectangle, from the data file and the outer corner, passed
// through `edit`: its arguments are the pixel's value and the lowest and
// highest value in the rectangle.
void edit_patch(const ScratchDir& dir, const Generated& g, const std::string& patch,
                const std::function<double(double, double, double)>& edit);

// The same with every pixel of a sine patch that lies in the darkest
// `share` of the patch's gray range set to gray 0.
void clip_valleys(const ScratchDir& dir, const Generated& g, const std::string& patch, double share);

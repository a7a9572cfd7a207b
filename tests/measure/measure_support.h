// What the tests of mtf-measure share: the corner arguments of a generated
// target and the values of the JSON files it writes.
#pragma once

#include <string>
#include <vector>

#include "support/ground_truth.h"

// The arguments after the two file names in mtf's streamlined command.
std::vector<std::string> corner_args(const GroundTruth& truth);

// The first six of them as the value of --corners.
std::string corners_flag(const std::vector<std::string>& args);

// The value of `key` in a JSON text as written by mtf-measure, "" when absent.
std::string json_value(const std::string& json, const std::string& key);

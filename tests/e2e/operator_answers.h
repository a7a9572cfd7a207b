// What the operator types for a generated target: the interactive answers
// and the streamlined command line, taken from its ground truth.
#pragma once

#include <string>
#include <vector>

#include "tools/generated_target.h"

// Image name, data file name, the three corners, the direction and, for a
// bar target, the rotation: one answer a line.
std::string operator_answers(const Generated& target);

// The same inputs as a streamlined command line (without the program name).
std::vector<std::string> command_line(const Generated& target);

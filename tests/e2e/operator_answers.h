// What the operator types for a generated target at the prompts of an
// interactive run, taken from its ground truth.
#pragma once

#include <string>

#include "support/generated_target.h"

// Image name, data file name, the three corners, the direction and, for a
// bar target, the rotation: one answer a line.
std::string operator_answers(const Generated& target);

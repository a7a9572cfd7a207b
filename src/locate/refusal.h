// Why a target was not located, and the one line that says so.
#pragma once

#include <string>

#include "locate/affine.h"
#include "locate/target_model.h"

enum class Miss {
  no_target,  // nothing agrees with the data file
  unfitted,   // a hypothesis agreed, but its edges could not be fitted
  cut,        // part of a target that leaves the image agrees
  mirrored,   // the target agrees only as its mirror image
  two,        // two targets apart from each other agree
  scale,      // the target agrees at a resolution the scan cannot have
};

// The line after the program's name: the image, the data file and the
// cause; `detail` is the scale's figures (Miss::scale).
std::string refusal_line(Miss why, bool bar, const std::string& image, const std::string& datafile,
                         const std::string& detail = "");

// Whether the targets that maps A and B (target mm to scan pixels) put in
// the scan lie apart: their centres farther from each other than half the
// target's diagonal under A.
bool apart(const TargetModel& m, const Affine& A, const Affine& B);

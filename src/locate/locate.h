// Finding a test target in a scan from its data file alone: the points the
// measurement asks the operator for, computed.
#pragma once

#include <string>
#include <vector>

#include "image/stored_image.h"

struct TargetLocation {
  bool bar;                           // bar target (else sine)
  bool inverted;                      // the scan stores the target inverted (measure with option f)
  double ul[2], ur[2], ll[2], lr[2];  // (column, row), pixel centres at whole numbers: inner
                                      // corners of the corner patches (sine) or outer target
                                      // corners (bar), at the scan's upper left ... lower right
  char direction;                     // 'H' target width along the scan rows, 'V' across
  int rotation;                       // bar targets: the measurement's rotation argument; 0 for sine
  double ppi_h, ppi_v;                // resolution along the target's width and height, pixels/inch
  double skew_deg;                    // clockwise turn of the target beyond its quarter turn
  double residual_px;                 // RMS distance of the fitted points from their lines
};

// Locates the target of `datafile` in `image` (raw: geometry of a raw 8-bit
// image, else null). False with *error set to one line naming the file and
// what was not found.
bool locate_target(const std::string& image, const std::string& datafile, const RawGeometry* raw,
                   TargetLocation* out, std::string* error);

// The words that follow the two file names in mtf's streamlined command for
// this location: the six corner coordinates with three decimals (finer
// digits are below what the edge fit can tell), the direction and, for a bar
// target, the rotation.
std::vector<std::string> location_arguments(const TargetLocation& t);

// The run option letters the location calls for: "f" when the scan stores
// the target inverted, else none.
std::string location_option_letters(const TargetLocation& t);

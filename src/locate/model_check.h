// Whether a located target can be the target its data file describes. The
// locator fits the data file's frame to whatever it finds; with another
// target's data file it can still find one, of a size in pixels that no
// resolution of the scan explains. Typed corners are judged apart (the
// report's corner geometry check): there the likely slip is a corner.
#pragma once

#include <string>

#include "locate/locate.h"

// "" when the resolutions the location gives can be the scan's; else the
// refusal: "the target in IMAGE does not match DATAFILE (it gives 435 x 500
// ppi, more than 5 % apart): is it the right data file?". stored_x,
// stored_y: the file's resolution along the scan's rows and columns, 0
// where it states none; `scanned`: it is the scan's resolution (no camera
// or printer run). A file that states its two resolutions apart (by more
// than 1 %) holds each axis to its own within 10 %. Otherwise the two must
// lie within 5 % of each other where the file states them equal or the
// run is scanned, and within 10 % of the file's own when scanned. A file
// that states none, not scanned, holds the location to nothing: scanners
// may sample the axes differently.
std::string located_target_mismatch(const TargetLocation& t, double stored_x, double stored_y,
                                    bool scanned, const std::string& image,
                                    const std::string& datafile);

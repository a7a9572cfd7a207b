// Locating a bar target: the bars of its lowest-frequency pattern found as a
// comb of equal dark strokes give the hypotheses; the bar coverage the data
// file predicts decides among them; the middles of the bars (between their
// edges, then by their darkness's centroid) and of every pattern (between
// its top and bottom), read at full resolution, give the map.
#pragma once

#include <string>

#include "image/stored_image.h"
#include "locate/affine.h"
#include "locate/coarse_image.h"
#include "locate/refusal.h"
#include "locate/target_model.h"

struct BarFit {
  Affine T;               // target mm to scan pixels
  double residual = 0;    // RMS distance of the bars' and patterns' middle points
                          // from their lines, pixels
};

// False with *why set to what was not found, and for a target at a scale
// the scan cannot have, *detail to the figures.
bool locate_bars(const TargetModel& m, const StoredImage& img, const CoarseImage& ci, BarFit* fit,
                 Miss* why, std::string* detail);

// A reduced copy of the scan for finding the target's dark patches: block
// means scaled so that the paper is 1 and the darkest parts 0, and the
// connected dark regions in it.
#pragma once

#include <vector>

#include "image/stored_image.h"

struct CoarseImage {
  int cols = 0, rows = 0;
  int k = 1;              // scan pixels per side of a block
  bool flipped = false;   // the scan stores the paper dark (values were turned)
  // Row-major block means, paper 1, darkest 0.
  std::vector<float, ImageAllocator<float>> v;
  // Block coordinates of a scan position (pixel centres at whole numbers).
  double from_scan(double p) const { return (p - (k - 1) / 2.0) / k; }
  double to_scan(double p) const { return p * k + (k - 1) / 2.0; }
  // Whether block coordinates lie within the blocks' centres.
  bool contains(double c, double r) const { return c >= 0 && r >= 0 && c <= cols - 1 && r <= rows - 1; }
  // Bilinear value at block coordinates; -1 outside. Values run below 0
  // where the scan holds grays darker than its 1st percentile.
  double at(double c, double r) const;
};

// Block means of about `blocks` blocks along the longer side. The paper is taken
// to be the median, the dark end the 1st percentile; a scan whose median lies
// nearer its dark end than its light end holds the target inverted and is
// turned.
CoarseImage reduce_image(const StoredImage& img, unsigned blocks);

struct Blob {
  long n = 0;                              // blocks
  double cx = 0, cy = 0;                   // centroid, block coordinates
  double sxx = 0, syy = 0, sxy = 0;        // central second moments, blocks^2
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;      // bounding box, inclusive
  bool border = false;                     // touches the image edge
};

// 4-connected regions of blocks below `threshold`.
std::vector<Blob> dark_blobs(const CoarseImage& img, float threshold);

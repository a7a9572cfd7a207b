// The scale check of a found target.
#include "locate/scale_check.h"

#include <cmath>
#include <cstdio>

#include "base/units.h"

std::string scale_misfit(const Affine& T, const StoredImage& img) {
  // Geometric mean of the lengths of T's two axes, so a turn of the target does not change it: 10
  // and 40 pixels/mm count as 20.
  const double found =
      std::sqrt(std::hypot(T.a[1], T.a[4]) * std::hypot(T.a[2], T.a[5])) * kMmPerInch;
  const double stated = std::sqrt(img.ppi_x * img.ppi_y);
  // A stated 300 x 600 ppi counts as 424, which accepts 212 to 849.
  const bool told = stated >= 150;
  const double lo = told ? stated / 2 : 150, hi = told ? stated * 2 : 3000;
  if (found >= lo && found <= hi) return "";
  char buf[120];
  if (told)
    snprintf(buf, sizeof buf, "%.0f ppi found, the scan states %.0f ppi", found, stated);
  else
    snprintf(buf, sizeof buf, "%.0f ppi found, outside 150 to 3000 ppi", found);
  return buf;
}

/*
 * Converts a TIFF's two resolution tags to pixels per inch, each axis on its own, so an unusable
 * value on one leaves the other intact.
 */
#include "image/stored_resolution.h"

#include <cmath>

#include "base/input_file.h"

static double tag_ppi(TIFF* tif, ttag_t tag, uint16_t unit) {
  float value = 0;
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!TIFFGetField(tif, tag, &value) || !(value > 0) || !std::isfinite(value)) return 0;
  if (unit == RESUNIT_INCH) return value;
  // An inch is 2.54 cm, so 100 pixels per centimetre become 254 per inch.
  if (unit == RESUNIT_CENTIMETER) return value * 2.54;
  return 0;
}

void stored_resolution(TIFF* tif, double* x, double* y) {
  *x = *y = 0;
  if (!tif) return;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  *x = tag_ppi(tif, TIFFTAG_XRESOLUTION, unit);
  *y = tag_ppi(tif, TIFFTAG_YRESOLUTION, unit);
}

void stored_resolution_of(const std::string& path, double* x, double* y) {
  *x = *y = 0;
  TIFF* tif = special_file(path) ? nullptr : TIFFOpen(path.c_str(), "rm");
  if (!tif) return;
  stored_resolution(tif, x, y);
  TIFFClose(tif);
}

// The format fields of the run state as the input stage records them from a
// TIFF's tags. Header-only, so that the test support, which sits on the base
// floor, records a test scan by the same rule as a run.
#pragma once

#include <tiffio.h>

#include "base/run_state.h"

// Size, bits per sample (8 when the tag is absent) and photometric
// interpretation (min-is-black when absent).
inline void record_tiff_format(TIFF* tif) {
  uint32_t width = 0, height = 0;
  uint16_t bps = 8, photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  rs.g_scan_cols = width;
  rs.g_scan_rows = height;
  rs.g_bps = bps;
  rs.g_photometric = photometric;
}

// Bytes per pixel and the largest pixel value from rs.g_bps, once it is
// known to be 8 or 16 (or 8 for PGM and raw images).
inline void record_sample_size() {
  rs.g_bytes_per_pixel = (rs.g_bps + 7) / 8;
  rs.g_max_pixel_value = (1 << rs.g_bps) - 1;
}

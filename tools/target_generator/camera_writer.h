// Writes a scan the way a camera stores it: gray PNG (8 or 16 bits,
// lossless) or gray JPEG (8 bits, lossy at the given quality), with the
// resolution in the file.
#pragma once

#include <string>

#include "target_generator/scan_image.h"

// Each returns "" or a one-line error.
std::string write_png(const std::string& path, const ScanImage& img, double ppi_x, double ppi_y);
std::string write_jpeg(const std::string& path, const ScanImage& img, double ppi_x, double ppi_y,
                       int quality);

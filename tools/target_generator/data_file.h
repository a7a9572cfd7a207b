// Writes the target data file that describes a generated target to mtf.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "target_generator/layout.h"

// printer_ppi > 0 writes the file for a printed digital target: lengths are
// multiplied by printer_ppi / 500 and frequencies by 500 / printer_ppi,
// which the reader undoes when told the printer resolution. `nonlinear`
// (bar targets only, may be empty) holds (input value, output gray) pairs.
// Returns "" or a one-line error.
std::string write_data_file(const std::string& path, const TargetDesign& t, double printer_ppi,
                            const std::vector<std::pair<double, double>>& nonlinear);

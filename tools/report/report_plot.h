// SVG plot of a report: peak (and average) MTF or CTF against image
// frequency, with the specification's limit curves.
#pragma once

#include <functional>
#include <ostream>

#include "report_model.h"

// The specification limits at frequency f (cycles/mm): false where no limit
// applies.
using LimitFunction = std::function<bool(double f, double* low, double* high)>;

// Writes a self-contained SVG document. `limits` may be empty (no curves);
// `limits_label` names them in the legend.
void write_svg_plot(const Report& report, const LimitFunction& limits, const std::string& limits_label,
                    std::ostream& out);

// SVG plot of a report: peak (and average, and the device's own) MTF or CTF
// against image frequency, with the limit curves of an applied specification, the patches
// outside them, the aliased patches and the Nyquist frequency marked.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "report/report_model.h"

// The specification limits at frequency f (cycles/mm): false where no limit
// applies.
using LimitFunction = std::function<bool(double f, double* low, double* high)>;

// Colours the page and its tests refer to.
extern const char kPeakColour[];     // peak curve and its points
extern const char kFailColour[];     // ring around a patch outside the limits
extern const char kAliasColour[];    // cross on an aliased patch

// Writes an SVG document (no XML declaration, so that it can also stand
// inside an HTML page). `limits` may be empty (no curves); `limits_label`
// names them in the legend.
void write_svg_plot(const Report& report, const LimitFunction& limits, const std::string& limits_label,
                    std::ostream& out);

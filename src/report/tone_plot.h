// SVG plot of a report's tone curve: every density patch's measured gray
// against its target reflectance, with the curve the run chose drawn
// through its values at the patches.
#pragma once

#include <ostream>

#include "report/report_model.h"

extern const char kToneCurveColour[];

// Writes an SVG document (no XML declaration); nothing when the report has
// no density table.
void write_tone_plot(const Report& report, std::ostream& out);

// The specification limit curves that belong to a report: the set it was
// checked against at its resolution class, none when no check was applied.
#pragma once

#include <string>

#include "report/report_model.h"
#include "report/report_plot.h"

struct ReportLimits {
  LimitFunction curve;  // empty when the report has no resolution to class it by
  std::string label;    // legend text, e.g. "PIV 500 ppi" or "Appendix F 1000 ppi"
};

ReportLimits limits_for_report(const Report& report);

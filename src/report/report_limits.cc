/*
 * Picks a report's limit curve and legend label, both left empty without a resolution or a spec.
 */
#include "report/report_limits.h"

#include "target/limit_curve.h"

ReportLimits limits_for_report(const Report& r) {
  ReportLimits out;
  if (!r.has_resolution || r.spec.empty()) return out;
  const int res = r.resolution_class();
  const bool piv = r.spec == "PIV";
  const bool bar = r.bar_target;
  // Captures copies, so the curve can outlive the report.
  out.curve = [=](double f, double* low, double* high) {
    return spec_limits_at(f, bar, res, piv, low, high);
  };
  out.label = r.spec + " " + std::to_string(res) + " ppi";
  return out;
}

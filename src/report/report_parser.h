// Reading mtf reports back from "MTFOUT.txt" or a saved standard output.
#pragma once

#include <string>
#include <vector>

#include "report/report_model.h"

// One report that could not be read: where, and why.
struct ReportError {
  int line = 0;
  std::string message;
};

struct ParsedReports {
  std::vector<Report> reports;       // complete reports, in file order
  std::vector<ReportError> errors;   // damaged or unknown blocks, in file order
};

// Splits `text` into reports and reads each. A block that is not a complete
// report gives an error naming its line instead of a guess.
ParsedReports parse_reports(const std::string& text);

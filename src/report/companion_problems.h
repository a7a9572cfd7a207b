// Problem lines the companions add to mtf's own, from what they know beside
// the report's text. mtf's report is left as it is; the page and
// mtf-measure's JSON list these after its lines.
#pragma once

#include <string>
#include <vector>

#include "report/report_model.h"

std::vector<std::string> companion_problems(const Report& report);

// The data file's modulation named where the report's sine table shows it
// implausible (modulation_problems); none for a bar target. For a saved
// report: mtf-measure has these lines from the run itself.
std::vector<std::string> stated_modulation_problems(const Report& report);

// Whether the device fit shows the patch without modulation to speak of:
// no sinusoid found near its frequency, an estimate within two standard
// errors of 0, or one below half the peak (the peak then reads mostly
// noise). Its aliasing mark cannot be judged there: mtf's test looks for
// the strongest frequency of a wave that is no longer there. False where
// the fit did not judge the patch (bar targets, saved reports).
bool modulation_gone(const PatchResult& patch);

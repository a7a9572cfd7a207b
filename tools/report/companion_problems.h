// Problem lines the companions add to mtf's own, from what they know beside
// the report's text. mtf's report is left as it is; the page and
// mtf-measure's JSON list these after its lines.
#pragma once

#include <string>
#include <vector>

#include "report_model.h"

std::vector<std::string> companion_problems(const Report& report);

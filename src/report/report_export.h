// Machine-readable forms of one report: CSV tables and a JSON document.
#pragma once

#include <ostream>

#include "report/report_model.h"

// One row per patch, the report's header values repeated on every row.
void write_patches_csv(const Report& report, std::ostream& out);

// One row per problem line.
void write_problems_csv(const Report& report, std::ostream& out);

// The whole report: header values, patches and problem lines.
void write_json(const Report& report, std::ostream& out);

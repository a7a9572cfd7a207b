// The nonlinear input/output table at the end of a bar target's data file.
#pragma once

#include <cstdio>

// Reads the table whose first line is in `line` (at most 80 characters) from
// `fp`, positioned right after that line, into the point table.
void read_in_nonlinear(char* line, FILE* fp);

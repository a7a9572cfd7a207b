// The nonlinear input/output table at the end of a bar target's data file.
#pragma once

#include <cstdio>

// Reads the table whose first line is in `line` (at most 80 characters) from
// `fp`, positioned right after that line, into the point table, sorted by
// gray: gray = output gray, reflectance = input value. Comment and empty
// lines between pairs are passed over; the table ends at the end of the file
// or at the first text that is no number. A first line without two numbers
// ends the program with the data file's format message.
void read_in_nonlinear(char* line, FILE* fp);

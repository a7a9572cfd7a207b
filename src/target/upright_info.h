// The upright description of a bar target, from the data file's "##" lines.
#pragma once

// Prints the first run of consecutive lines beginning with "##" in the
// target data file to standard error, unchanged. Ends the program with -1
// when the file cannot be opened.
void print_upright_info(const char* data_filename);

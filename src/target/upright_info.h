// The upright description of a bar target, from the data file's "##" lines.
#pragma once

// Prints the upright description in the target data file to standard error.
void print_upright_info(const char* data_filename);

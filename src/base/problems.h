// The report header and the problem list.
#pragma once

// Adds one line (at most 131 characters, with its own newlines) of kind 0
// (general) or 1 (specification problem) to the list.
void put_problem(const char* text, int kind);

// Prints the report header to standard output and the report file.
// direction: 0 horizontal, nonzero vertical.
void print_header(const char* image_filename, const char* data_filename, int direction);

// Prints the problem section; no line may be added after it in this run.
void print_problems();

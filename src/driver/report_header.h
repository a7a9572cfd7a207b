// The report header: date, version, inputs, corners, image size, direction,
// resolution and skew, printed before a direction's measurements.
#pragma once

// Prints the report header to standard output and the report file.
// direction: 0 horizontal, nonzero vertical.
void print_header(const char* image_filename, const char* data_filename, int direction);

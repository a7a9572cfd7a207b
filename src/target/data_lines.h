// Lines of a target data file: the 80-character line reader with its rule
// for skipped lines, and the fatal message for a file that does not scan.
#pragma once

#include <cstdio>

// 80 characters and the terminator; a longer line is split and its rest is
// read as the next line.
constexpr int kDataLineSize = 81;

// Reads the next line that is not skipped (a line whose first character is
// '#', line feed or carriage return is skipped) into `line`, which holds
// kDataLineSize bytes. Returns false at the end of the file.
bool next_data_line(FILE* fp, char* line);

// Prints the format problem block on standard output and ends with -1.
[[noreturn]] void target_data_format_fatal();

// Prints the fatal banner and `reason` on standard output and ends with -1.
[[noreturn]] void target_data_fatal(const char* reason);

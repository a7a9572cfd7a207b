// The density section of the report and the verbose density statistics.
#pragma once

// Prints the density table to standard output and the report file.
void print_density_data();

// Writes the verbose density statistics to the report file.
void print_density_stats();

#include "sine/sine_report.h"

void print_sine_data() {}
int spec_check(const char*, double, double, double, double) { return 0; }
void print_sine_stats() {}
int print_histo(unsigned) { return 0; }

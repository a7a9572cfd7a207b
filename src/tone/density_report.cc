#include "tone/density_report.h"

void print_density_data() {}
void print_density_stats() {}

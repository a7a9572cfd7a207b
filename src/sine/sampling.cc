#include "sine/sampling.h"

void compute_sines() {}
short next_ep_pair(int) { return 0; }
int determine_number_of_rows_averaged(double, double, double, double) { return 1; }

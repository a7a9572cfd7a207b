#include "corners/corner_finder.h"

int find_corner(int**, int, int, int*, int*) { return 0; }
int find_first_edge(const int*, int*, int) { return -1; }
int hist_edge(const int*, int*, int, int) { return -1; }
int check_preceeding_stats(const int*, int, int) { return 0; }

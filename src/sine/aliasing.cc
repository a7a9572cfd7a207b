#include "sine/aliasing.h"

int alias_test(int*, int, double) { return 0; }
int alias_count_rule(unsigned short, int o) { return o; }
void alias_mark_patch(unsigned, unsigned short, int*, int*) {}
void alias_add_problems(int, int) {}
void alias_write_summary() {}
void alias_write_report() {}

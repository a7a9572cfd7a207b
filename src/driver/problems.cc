/*
 * Accepts problem and header calls but stores, counts and prints nothing.
 */
#include "driver/problems.h"

void put_problem(const char*, int) {}
void print_header(const char*, const char*, int) {}
void print_problems() {}

#include "driver/options.h"

void get_switches(int, char**, char*, char*) {}

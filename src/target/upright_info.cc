#include "target/upright_info.h"

void print_upright_info(const char*) {}

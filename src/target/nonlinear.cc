#include "target/nonlinear.h"

void read_in_nonlinear(char*, FILE*) {}

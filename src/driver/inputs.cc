#include "driver/inputs.h"

void get_args(char*, char*, TIFF**, unsigned*, unsigned*, unsigned*) {}

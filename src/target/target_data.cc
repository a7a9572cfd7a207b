#include "target/target_data.h"

int get_target_data(const char*, unsigned*, unsigned*, unsigned*) { return 1; }
void define_corner_patches() {}

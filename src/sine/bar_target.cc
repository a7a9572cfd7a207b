#include "sine/bar_target.h"

void test_for_bar_target_polarity(unsigned) {}

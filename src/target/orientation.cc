#include "target/orientation.h"

short get_orientation(TIFF*, unsigned) { return 3; }
void do_white_patch(unsigned char*, TIFF*, double*, unsigned*, short, short, short, short) {}

#include "image/diagnostic_image.h"

void draw_bound(int, int, int, int, unsigned char, int) {}
void write_diagnostic_image(short) {}

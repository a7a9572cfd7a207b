#include "image/image_loading.h"

void read_in_image(TIFF*, short, const char*) {}
void read_scan_line(TIFF*, unsigned char*, short) {}
int raw_readscanline(unsigned char*, short) { return -1; }

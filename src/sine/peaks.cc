#include "sine/peaks.h"

short alias_and_peak(int, int*, unsigned short, int, int, int, double, double, double, int, int) {
  return 0;
}
double FindPeaks(int*, unsigned char*, int, int, double, double, double, double, double) {
  return 0;
}
int compute_modulation(unsigned) { return 0; }

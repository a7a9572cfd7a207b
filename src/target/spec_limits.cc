// Coefficient tables of the two image-quality specifications and the limits
// they give at a patch's image frequency.
#include "target/spec_limits.h"

#include <cmath>

#include "driver/run_state.h"

const double lower_MTF_500[10] = {1.01306, -0.1062835, -0.002818546, 0.001092026,  -5.603957e-05,
                                  1.02829, -0.167473,  0.0106255,    -0.000280874, 0};
const double lower_CTF_500[10] = {1.02774, -0.0799095, 0.000304105, 0,          0,
                                  1.00838, -0.0805399, -0.00894631, 0.00143781, -5.71711e-05};
const double lower_CTF_1000[10] = {1.01341, -0.0573701, 0.00141666, -1.85487e-05, 0, 0, 0, 0, 0, 0};
const double upper[2] = {1.05, 1.12};

// The sine MTF limit at 1000 ppi is an exponential, not a polynomial.
static const double kMtf1000Decay = 0.07799797;
static const double kMtf1000Scale = 1.000121;

// c0 + c1 f + ..., ending at the first coefficient that is exactly 0.
static double polynomial(const double* c, double f) {
  double sum = 0, power = 1;
  for (int i = 0; i < 5 && c[i] != 0; i++) {
    sum += c[i] * power;
    power *= f;
  }
  return sum;
}

void spec_limits(double f, double* low, double* high) {
  const int set = (rs.g_compare_userset == 2) ? 1 : 0;  // PIV, else Appendix F
  const double* table = nullptr;
  if (rs.g_bartarget)
    table = (rs.g_target_res == 500) ? lower_CTF_500 : lower_CTF_1000;
  else if (rs.g_target_res == 500)
    table = lower_MTF_500;
  *low = table ? polynomial(table + 5 * set, f) : std::exp(-kMtf1000Decay * f) * kMtf1000Scale;
  *high = upper[set];
  if (f < 0.9998 || f > 20 || (f > 10 && rs.g_target_res == 500)) {
    *low = -99999.9999;
    *high = 99999.9999;
  }
}

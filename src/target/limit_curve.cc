// Polynomial lower limits from the coefficient tables (entries 0..4 the
// Appendix F set, 5..9 the PIV set), an exponential lower limit for sine
// targets at 1000 ppi, and a constant upper limit per set.
#include "target/limit_curve.h"

#include <cmath>

#include "target/limit_tables.h"

// c0 + c1 f + ... + c4 f^4, stopping at the first coefficient that is 0.
static double polynomial_limit(const double* c, double f) {
  double sum = 0, power = 1;
  for (int i = 0; i < 5 && c[i] != 0; i++, power *= f) sum += c[i] * power;
  return sum;
}

// The comparison is made on the doubles themselves (the same test for every
// finite value) so that an undefined resolution gives 500 instead of an
// undefined conversion.
int resolution_class(double ppi_horz, double ppi_vert) {
  return (ppi_horz >= 751 && ppi_vert >= 751) ? 1000 : 500;
}

bool spec_limits_at(double f, int bar, int res, int piv, double* low, double* high) {
  if (f < 0.9998 || f > 20 || (f > 10 && res == 500)) {
    *low = -99999.9999;
    *high = 99999.9999;
    return false;
  }
  const int set = piv ? 5 : 0;
  if (bar)
    *low = polynomial_limit((res == 500 ? lower_CTF_500 : lower_CTF_1000) + set, f);
  else if (res == 500)
    *low = polynomial_limit(lower_MTF_500 + set, f);
  else
    *low = std::exp(-0.07799797 * f) * 1.000121;
  *high = upper[piv ? 1 : 0];
  return true;
}

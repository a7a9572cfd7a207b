// Brent's minimiser (R. P. Brent, Algorithms for Minimization without
// Derivatives, 1973, ch. 5): each step is a parabola through the three best
// points when it falls well inside the bracket and shrinks the step enough,
// otherwise a golden-section step into the larger part of the bracket.
#include "device_mtf/line_search.h"

#include <cassert>
#include <cmath>

// (3 - sqrt 5) / 2: the golden-section fraction.
static const double kGolden = 0.3819660112501051;

LineMinimum line_minimum(const std::function<double(double)>& f, double lo, double hi, double start,
                         double tol) {
  assert(lo <= start && start <= hi && tol > 0);
  double a = lo, b = hi;
  double x = start, w = start, v = start;
  double fx = f(x), fw = fx, fv = fx;
  int evaluations = 1;
  double d = 0, e = 0;  // last step and the one before
  for (;;) {
    const double m = 0.5 * (a + b);
    const double tol2 = 2 * tol;
    if (std::fabs(x - m) <= tol2 - 0.5 * (b - a)) break;
    bool golden = true;
    if (std::fabs(e) > tol) {
      // Parabola through (v, fv), (w, fw), (x, fx); its vertex is x + p / q.
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      const double e_prev = e;
      e = d;
      if (std::fabs(p) < std::fabs(0.5 * q * e_prev) && p > q * (a - x) && p < q * (b - x)) {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = x < m ? tol : -tol;
        golden = false;
      }
    }
    if (golden) {
      e = (x < m ? b : a) - x;
      d = kGolden * e;
    }
    const double u = std::fabs(d) >= tol ? x + d : x + (d > 0 ? tol : -tol);
    const double fu = f(u);
    evaluations++;
    if (fu <= fx) {
      (u < x ? b : a) = x;
      v = w, fv = fw;
      w = x, fw = fx;
      x = u, fx = fu;
    } else {
      (u < x ? a : b) = u;
      if (fu <= fw || w == x) {
        v = w, fv = fw;
        w = u, fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u, fv = fu;
      }
    }
  }
  return {x, fx, evaluations};
}

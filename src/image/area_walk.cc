// The row walker over a patch's measuring area: the area's corners in the
// working image and, row after row, the span of columns inside it, for a
// skew of either sign.
#include "image/area_walk.h"

#include <climits>
#include <cmath>

#include "base/run_state.h"
#include "base/units.h"

void start_area_walk(unsigned patch) {
  const TargetPatch& p = rs.g_test_pattern[patch];
  rs.g_R1 = p.area_row[0];
  rs.g_R2 = p.area_row[1];
  rs.g_R3 = p.area_row[2];
  rs.g_R4 = p.area_row[3];
  rs.g_C1 = p.area_col[0];
  rs.g_C2 = p.area_col[1];
  rs.g_C3 = p.area_col[2];
  rs.g_C4 = p.area_col[3];
  rs.g_l = p.width / kMmPerInch * rs.g_ppi_horz * 0.8;
  rs.g_cr = -1;
  rs.g_walk_at_start = 1;
}

// Rounds an edge column and brings it into the int range.
static int edge_column(double value) {
  if (!(value > INT_MIN)) return INT_MIN;
  if (!(value < INT_MAX)) return INT_MAX;
  return (int)value;
}

short next_ep_pair(int patch) {
  const double a = rs.g_skew_avg, t = tan(a);
  const int r = rs.g_walk_at_start ? (a >= 0 ? rs.g_R1 : rs.g_R2) : rs.g_cr + 1;
  rs.g_walk_at_start = 0;
  rs.g_cr = r;
  double left, right;
  if (a >= 0) {
    if (r > rs.g_R4) return 0;
    left = r < rs.g_R3 ? rs.g_C1 - t * (r - rs.g_R1) : rs.g_C3 + (r - rs.g_R3) / t;
    right =
        r < rs.g_R2 ? rs.g_C1 + (r - rs.g_R1) / t : rs.g_C1 + cos(a) * rs.g_l - (r - rs.g_R2) * t;
    const int lc = edge_column(ceil(left)), rc = edge_column(floor(right));
    rs.g_lc = lc > rs.g_C3 ? lc : rs.g_C3;
    rs.g_rc = rc < rs.g_C2 ? rc : rs.g_C2;
  } else {
    if (r >= rs.g_R3) return 0;
    const double H = rs.g_test_pattern[patch].height / kMmPerInch * rs.g_ppi_horz * 0.8;
    left = r < rs.g_R1 ? rs.g_C1 - (rs.g_R1 - r) / t : rs.g_C1 - t * (r - rs.g_R1);
    right = r < rs.g_R4 ? rs.g_C1 + cos(a) * rs.g_l - t * (r - rs.g_R2)
                        : rs.g_C1 - t * (r - rs.g_R1) - (H - (r - rs.g_R1) / cos(a)) / sin(a);
    const int lc = edge_column(ceil(left)), rc = edge_column(floor(right));
    rs.g_lc = lc > rs.g_C1 ? lc : rs.g_C1;
    rs.g_rc = rc < rs.g_C4 ? rc : rs.g_C4;
  }
  return 1;
}

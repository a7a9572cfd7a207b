// The (gray, reflectance) point table: allocation, storing, sorting by gray,
// and the reflectance range returned outside the table's gray range.
#include "tone/point_table.h"

#include <cstdio>
#include <cstdlib>

#include "base/allocation.h"
#include "base/run_state.h"
#include "tone/tone_types.h"

// Keeps an array of gray and reflectance pairs in the shared run state, ordered by gray once
// sorted. Callers size the table first, fill it by index, then sort it, which also sets the
// reflectance range. Sizing it again discards the stored pairs, and the order and range describe
// only what was stored before the last sort.
void get_grey_reflectance_pairs(int count) {
  free(rs.grey_reflectance_pairs);
  rs.grey_reflectance_pairs = nullptr;
  rs.number_grey_pairs = 0;
  if (count <= 0) return;
  rs.grey_reflectance_pairs = static_cast<GreyReflectancePair*>(calloc_or_end(
      (size_t)count, sizeof(GreyReflectancePair),
      "Error: Could not calloc sufficient space for grey sorted data\n",
      AllocNotice::kStandardError, "get_grey_reflectance_pairs"));
  rs.number_grey_pairs = count;
}

void set_grey_reflectance_pair(int index, double gray, double reflectance) {
  // After sizing with a count of 0 or less the bound is 0, so every index is rejected here and the
  // null table is never written.
  if (index < 0 || index >= rs.number_grey_pairs) {
    fprintf(stderr, "Error: Attempt to access grey sorted data beyond valid data\n");
    perror("set_grey_reflectance_pairs");
    return;
  }
  rs.grey_reflectance_pairs[index].gray = gray;
  rs.grey_reflectance_pairs[index].reflectance = reflectance;
}

int compare_grey_reflectance_pairs(const void* a, const void* b) {
  const double ga = static_cast<const GreyReflectancePair*>(a)->gray;
  const double gb = static_cast<const GreyReflectancePair*>(b)->gray;
  if (ga < gb) return -1;
  if (ga > gb) return 1;
  return 0;
}

void sort_grey_reflectance_pairs() {
  const int n = rs.number_grey_pairs;
  rs.minreflect = rs.maxreflect = 0;
  if (n <= 0) return;
  // qsort is not stable, so pairs of equal gray may end up in either order.
  qsort(rs.grey_reflectance_pairs, (size_t)n, sizeof(GreyReflectancePair),
        compare_grey_reflectance_pairs);
  rs.minreflect = rs.maxreflect = rs.grey_reflectance_pairs[0].reflectance;
  // The order by gray says nothing about reflectance, so the range needs a full scan.
  for (int i = 1; i < n; i++) {
    const double r = rs.grey_reflectance_pairs[i].reflectance;
    if (r < rs.minreflect) rs.minreflect = r;
    if (r > rs.maxreflect) rs.maxreflect = r;
  }
}

// Corner of a dark or light patch lying toward the top-left of a small gray
// grid: the first clean edge along every five-pixel band, in rows and in
// columns, and the most frequent edge positions as the corner column and row.
// Integer arithmetic throughout; only the cleanliness ratio is a double.
#include "corners/corner_finder.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Width of the bands summed into one profile.
const int kBand = 5;
// Edges before this profile position are never accepted.
const int kFirstEdge = 6;

struct Edge {
  int magnitude;
  int position;
};

// Compares signs rather than testing a product, which overflows an int for
// band sums of 16-bit values.
bool opposite_signs(int a, int b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }

// Keeps the two strongest edges; a tie never displaces the edge already held.
void rank_edge(int magnitude, int position, Edge* best, Edge* second) {
  if (magnitude > best->magnitude) {
    *second = *best;
    *best = Edge{magnitude, position};
  } else if (magnitude > second->magnitude) {
    *second = Edge{magnitude, position};
  }
}

// Non-maximum suppression from the end of d[0..n-1] toward its start, ranking
// every surviving sample except d[0] (the caller ranks that one).
void suppress_backward(int* d, int n, Edge* best, Edge* second) {
  int j = n - 1;
  while (j > 0) {
    while (!opposite_signs(d[j - 1], d[j]) && std::abs(d[j - 1]) > std::abs(d[j])) {
      d[j] = 0;
      if (--j == 0) return;
    }
    rank_edge(std::abs(d[j]), j, best, second);
    if (j <= 1) return;
    --j;
  }
}

// Mode of list[from..to-1], the range cut to the list's length.
int hist_of_range(const int* list, int length, int from, int to, int* hist, int bins) {
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  return hist_edge(list + from, hist, to - from, bins);
}

// First edge of the five-line band centred on each line k of `lines`, in
// edge[k]: at(k, i) is the gray value of line k at profile position i
// (0 <= i < length). The band's sums slide on by one line at a time.
template <class At>
void band_edges(At at, int length, int lines, int* edge, int* work) {
  std::vector<int> profile(length, 0);
  for (int k = 0; k < kBand; ++k)
    for (int i = 0; i < length; ++i) profile[i] += at(k, i);
  edge[2] = find_first_edge(profile.data(), work, length);
  for (int k = 3; k <= lines - 3; ++k) {
    for (int i = 0; i < length; ++i) profile[i] += at(k + 2, i) - at(k - 3, i);
    edge[k] = find_first_edge(profile.data(), work, length);
  }
}

}  // namespace

int hist_edge(const int* positions, int* hist, int n, int bins) {
  if (bins <= 0) return -1;
  std::fill(hist, hist + bins, 0);
  for (int i = 0; i < n; ++i)
    if (positions[i] > 0 && positions[i] < bins) ++hist[positions[i]];
  int mode = 0;
  for (int b = 1; b < bins; ++b)
    if (hist[b] >= hist[mode]) mode = b;
  return mode;
}

int check_preceeding_stats(const int* derivative, int position, int magnitude) {
  if (position < kFirstEdge) return 0;
  // The three samples right before the edge belong to its own slope.
  int largest = 0;
  int growths = 0;
  for (int i = position - 4; i >= 0 && growths < 5; --i) {
    int a = std::abs(derivative[i]);
    if (a > largest) {
      largest = a;
      ++growths;
    }
  }
  return (double)largest < 0.75 * magnitude ? 1 : 0;
}

int find_first_edge(const int* profile, int* work, int n) {
  if (n <= 0) return -1;
  int* d = work;
  for (int k = 0; k + 1 < n; ++k) d[k] = profile[k] - profile[k + 1];
  d[n - 1] = 0;

  // Forward suppression; d[k + 1] is still the raw difference when d[k] is tested.
  for (int k = 0; k + 1 < n; ++k)
    if (!opposite_signs(d[k], d[k + 1]) && std::abs(d[k]) < std::abs(d[k + 1])) d[k] = 0;

  Edge best{0, -1};
  Edge second{0, -1};
  suppress_backward(d, n, &best, &second);
  rank_edge(std::abs(d[0]), 0, &best, &second);

  // Prefer the earlier of the two strongest edges, then the strongest. Equal
  // positions mean both are still unset.
  Edge chosen = best.position < second.position ? best : second;
  if (!(chosen.position >= kFirstEdge &&
        check_preceeding_stats(d, chosen.position, chosen.magnitude))) {
    if (!(best.position >= kFirstEdge && check_preceeding_stats(d, best.position, best.magnitude)))
      return -1;
    chosen = best;
  }

  // Walk back to where the transition begins.
  int half = chosen.magnitude / 2;
  int i = chosen.position;
  while (i > 0 && std::abs(profile[i] - profile[i - 1]) >= half) --i;
  return i;
}

int find_corner(const int* const* grid, int ncols, int nrows, int* col, int* row) {
  // A band needs five rows and five columns.
  if (ncols < kBand || nrows < kBand) return 0;
  const int bins = std::max(nrows, ncols);
  std::vector<int> xedge(nrows, 0);
  std::vector<int> yedge(ncols, 0);
  std::vector<int> work(bins);
  // Row bands give column edges, column bands row edges.
  band_edges([grid](int r, int c) { return grid[r][c]; }, ncols, nrows, xedge.data(), work.data());
  band_edges([grid](int c, int r) { return grid[r][c]; }, nrows, ncols, yedge.data(), work.data());

  // The row bands that cross the patch end at the lowest column-band edge, and
  // the column bands that cross it end at the rightmost row-band edge.
  int maxx = *std::max_element(xedge.begin() + 2, xedge.begin() + (nrows - 2));
  int maxy = yedge[2];
  for (int c = 3; c <= std::min(maxx, ncols - 3); ++c) maxy = std::max(maxy, yedge[c]);

  int* hist = work.data();
  int cx = hist_of_range(xedge.data(), nrows, 0, maxy, hist, bins);
  int cy = hist_of_range(yedge.data(), ncols, 0, cx, hist, bins);
  if (cy < 5 || cx < 5) return 0;
  cx = hist_of_range(xedge.data(), nrows, 0, cy, hist, bins);
  if (cx < 5) return 0;

  // Refine from the ten bands closest to the corner, unless they disagree.
  if (cy >= 13) {
    int m = hist_of_range(xedge.data(), nrows, cy - 10, cy, hist, bins);
    if (std::abs(cx - m) <= 2) cx = m;
  }
  if (cx >= 13) {
    int m = hist_of_range(yedge.data(), ncols, cx - 10, cx, hist, bins);
    if (std::abs(cy - m) <= 2) cy = m;
  }
  *col = cx;
  *row = cy;
  return 1;
}

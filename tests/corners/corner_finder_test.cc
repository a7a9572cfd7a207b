// The corner finder on hand-made profiles, derivatives and grids whose edges
// and corners are known by construction.
#include "corners/corner_finder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> repeat(std::initializer_list<std::pair<int, int>> runs) {
  std::vector<int> v;
  for (const auto& run : runs) v.insert(v.end(), run.second, run.first);
  return v;
}

int first_edge(const std::vector<int>& profile) {
  std::vector<int> work(profile.size() + 1);
  return find_first_edge(profile.data(), work.data(), (int)profile.size());
}

// A grid of `value` with the rectangle of rows 0..last_row, columns
// 0..last_col set to `patch`.
std::vector<std::vector<int>> patch_grid(int ncols, int nrows, int last_col, int last_row,
                                         int patch, int value) {
  std::vector<std::vector<int>> g(nrows, std::vector<int>(ncols, value));
  for (int r = 0; r <= last_row; ++r)
    for (int c = 0; c <= last_col; ++c) g[r][c] = patch;
  return g;
}

struct CornerResult {
  int found;
  int col;
  int row;
};

CornerResult corner_of(const std::vector<std::vector<int>>& g) {
  std::vector<const int*> rows;
  for (const auto& r : g) rows.push_back(r.data());
  CornerResult res{0, -99, -99};
  res.found =
      find_corner(rows.data(), g.empty() ? 0 : (int)g[0].size(), (int)g.size(), &res.col, &res.row);
  return res;
}

}  // namespace

TEST(FindFirstEdge, ProfilesWithKnownFirstEdge) {
  struct Case {
    const char* what;
    std::vector<int> profile;
    int want;
  };
  const Case cases[] = {
      {"drop after index 9", repeat({{200, 10}, {50, 6}}), 9},
      {"rise after index 9", repeat({{50, 10}, {200, 6}}), 9},
      {"drop after index 4 is too early", repeat({{200, 5}, {50, 11}}), -1},
      {"early step of 80 spoils the step of 100", repeat({{200, 3}, {120, 7}, {20, 4}}), -1},
      {"early step of 70 is small enough", repeat({{190, 3}, {120, 7}, {20, 4}}), 9},
      {"two equal steps give the first", repeat({{200, 10}, {125, 1}, {50, 5}}), 9},
      {"earlier weaker step wins over a later stronger one", repeat({{200, 8}, {140, 6}, {20, 4}}),
       7},
      // Ranked from the end, the later of two equal weaker steps stays SECOND.
      {"later of two equal weaker steps", repeat({{300, 8}, {240, 2}, {180, 3}, {80, 4}}), 9},
      {"a step of exactly half belongs to the edge", repeat({{200, 6}, {150, 1}, {50, 5}}), 5},
      // The largest step sits at position 0 and is BEST; the later one is clean
      // only because the scan stops after five growths (1..5 alternating).
      {"largest step at the very start",
       {400, 200, 200, 200, 200, 195, 199, 196, 198, 197, 197, 197, 197, 97, 97, 97},
       -1},
      // Steps of 60 lead into the step of 100 at 6: the edge begins at 2.
      {"start walks back along the slope", {400, 390, 380, 320, 260, 200, 140, 40, 40, 40}, 2},
      {"flat profile", repeat({{100, 12}}), -1},
      {"single sample", {7}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(first_edge(c.profile), c.want);
  }
  EXPECT_EQ(find_first_edge(nullptr, nullptr, 0), -1);
}

TEST(CheckPreceedingStats, EdgeIsCleanWhenEarlierStepsStayBelowThreeQuarters) {
  struct Case {
    const char* what;
    std::vector<int> d;
    int position;
    int magnitude;
    int want;
  };
  const Case cases[] = {
      {"too early", {0, 0, 0, 0, 0, 100}, 5, 100, 0},
      {"74 before 100", {0, 74, 0, 0, 0, 0, 100}, 6, 100, 1},
      {"-75 before 100", {0, -75, 0, 0, 0, 0, 100}, 6, 100, 0},
      {"three samples before are ignored", {0, 0, 0, 99, 99, 99, 100}, 6, 100, 1},
      // Five growths (1..5) end the scan before the 90 further back is seen.
      {"scan stops after five growths", {0, 0, 0, 90, 5, 4, 3, 2, 1, 0, 0, 0, 100}, 12, 100, 1},
      {"four growths do not stop it", {0, 0, 0, 90, 0, 4, 3, 2, 1, 0, 0, 0, 100}, 12, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check_preceeding_stats(c.d.data(), c.position, c.magnitude), c.want);
  }
}

TEST(HistEdge, ModeCountsOnlyPositivePositionsAndLaterBinsWinTies) {
  int hist[8];
  const int ties[] = {2, 5, 2, 5, 1};
  EXPECT_EQ(hist_edge(ties, hist, 5, 8), 5);
  const int clear_mode[] = {3, 3, 3, 6, 0, 0, 0, -1, -1, -1};
  EXPECT_EQ(hist_edge(clear_mode, hist, 10, 8), 3);
  const int nothing_positive[] = {0, -1, 0};
  EXPECT_EQ(hist_edge(nothing_positive, hist, 3, 8), 7);
  EXPECT_EQ(hist_edge(ties, hist, 0, 8), 7);
  EXPECT_EQ(hist_edge(ties, hist, 5, 0), -1);
}

TEST(FindCorner, DarkOrLightPatchAtTopLeft) {
  struct Case {
    const char* what;
    int ncols, nrows, last_col, last_row, patch, value;
    int want_col, want_row;
  };
  const Case cases[] = {
      {"square grid, dark patch", 25, 25, 11, 11, 0, 255, 11, 11},
      {"26 by 28, dark patch", 26, 28, 10, 13, 0, 255, 10, 13},
      {"26 by 28, light patch", 26, 28, 10, 13, 65535, 1000, 10, 13},
      {"35 by 35, window of 30 px patches", 35, 35, 22, 17, 20, 230, 22, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CornerResult r =
        corner_of(patch_grid(c.ncols, c.nrows, c.last_col, c.last_row, c.patch, c.value));
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.col, c.want_col);
    EXPECT_EQ(r.row, c.want_row);
  }
}

TEST(FindCorner, BandsClosestToTheCornerDecideASlantedEdge) {
  // Rows 0..11 of the patch end at column 10, rows 12..21 at column 11: the
  // whole patch votes 10, the ten bands above the corner row vote 11.
  std::vector<std::vector<int>> g = patch_grid(35, 35, 10, 21, 0, 255);
  for (int r = 12; r <= 21; ++r) g[r][11] = 0;
  CornerResult r = corner_of(g);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.col, 11);
  EXPECT_EQ(r.row, 21);

  std::vector<std::vector<int>> t(35, std::vector<int>(35));
  for (int i = 0; i < 35; ++i)
    for (int j = 0; j < 35; ++j) t[i][j] = g[j][i];
  r = corner_of(t);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.col, 21);
  EXPECT_EQ(r.row, 11);
}

TEST(FindCorner, UniformGridGivesItsLastCellAsWritten) {
  // Every band edge is -1 and every histogram empty, so each estimate is the
  // last bin; no extra rule rejects this.
  CornerResult r = corner_of(patch_grid(35, 30, -1, -1, 0, 128));
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.col, 34);
  EXPECT_EQ(r.row, 34);
}

TEST(FindCorner, NoCornerWhenEdgesStartTooEarlyOrGridIsTooSmall) {
  // Every row is the slope whose edge begins at column 2.
  const std::vector<int> slope = {80, 78, 76, 64, 52, 40, 28, 8};
  std::vector<std::vector<int>> g(35, std::vector<int>(35, 8));
  for (auto& row : g) std::copy(slope.begin(), slope.end(), row.begin());
  EXPECT_EQ(corner_of(g).found, 0);

  EXPECT_EQ(corner_of(patch_grid(4, 30, 1, 1, 0, 255)).found, 0);
  EXPECT_EQ(corner_of(patch_grid(30, 4, 1, 1, 0, 255)).found, 0);
}

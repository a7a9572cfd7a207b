// The coarse image: samples turned on reading give the blocks their
// twin stored the other way gives, and the dark regions equal those of a
// flood fill block by block, in the same order, with the same sums.
#include "locate/coarse_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The definition, block by block: a flood fill of the 4-neighbours from
// each dark block not yet taken, in the order of the rows.
std::vector<Blob> blobs_by_flood_fill(const CoarseImage& img, float threshold) {
  std::vector<Blob> blobs;
  std::vector<char> seen(img.v.size(), 0);
  for (int start = 0; start < (int)img.v.size(); ++start) {
    if (seen[start] || !(img.v[start] < threshold)) continue;
    Blob b;
    b.x0 = b.x1 = start % img.cols;
    b.y0 = b.y1 = start / img.cols;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    std::vector<int> stack(1, start);
    seen[start] = 1;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int x = i % img.cols, y = i / img.cols;
      ++b.n;
      sx += x, sy += y, sxx += (double)x * x, syy += (double)y * y, sxy += (double)x * y;
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
      const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& q : nb) {
        if (q[0] < 0 || q[1] < 0 || q[0] >= img.cols || q[1] >= img.rows) {
          b.border = true;
          continue;
        }
        const int j = q[1] * img.cols + q[0];
        if (!seen[j] && img.v[j] < threshold) {
          seen[j] = 1;
          stack.push_back(j);
        }
      }
    }
    b.cx = sx / b.n;
    b.cy = sy / b.n;
    b.sxx = sxx / b.n - b.cx * b.cx;
    b.syy = syy / b.n - b.cy * b.cy;
    b.sxy = sxy / b.n - b.cx * b.cy;
    blobs.push_back(b);
  }
  return blobs;
}

void expect_same_blobs(const CoarseImage& img, float threshold) {
  const std::vector<Blob> got = dark_blobs(img, threshold),
                          want = blobs_by_flood_fill(img, threshold);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("blob " + std::to_string(i));
    const Blob &g = got[i], &w = want[i];
    EXPECT_EQ(g.n, w.n);
    // Exact: the sums are whole numbers either way.
    EXPECT_EQ(g.cx, w.cx);
    EXPECT_EQ(g.cy, w.cy);
    EXPECT_EQ(g.sxx, w.sxx);
    EXPECT_EQ(g.syy, w.syy);
    EXPECT_EQ(g.sxy, w.sxy);
    EXPECT_EQ(g.x0, w.x0);
    EXPECT_EQ(g.y0, w.y0);
    EXPECT_EQ(g.x1, w.x1);
    EXPECT_EQ(g.y1, w.y1);
    EXPECT_EQ(g.border, w.border);
  }
}

// Rows of '#' (dark, 0) and '.' (paper, 1).
CoarseImage drawn(const std::vector<std::string>& rows) {
  CoarseImage img;
  img.rows = (int)rows.size();
  img.cols = (int)rows[0].size();
  for (const std::string& r : rows)
    for (char c : r) img.v.push_back(c == '#' ? 0.f : 1.f);
  return img;
}

TEST(DarkBlobs, EqualTheFloodFillOnShapesThatJoinLate) {
  const std::vector<std::vector<std::string>> shapes = {
      // Two arms that meet only in the last row; a third arm joins a
      // region already joined; corners touching diagonally stay apart.
      {"..........", ".#.#.#..#.", ".#.#.#.#..", ".#####....", "........#."},
      // A comb closed at the top: its teeth begin as separate runs.
      {"..........", ".########.", ".#.#.#.#..", ".#.#.#.#.#", "...#...#.#"},
      // A spiral, whose inner end is reached last.
      {"#######", "......#", ".####.#", ".#..#.#", ".#....#", ".######"},
      // Touching every edge, and a lone block on each corner.
      {"#.....#", ".......", "...#...", "#.....#"},
      {"####", "####"},
      {"....", "...."},
      {"#"},
  };
  for (size_t i = 0; i < shapes.size(); ++i) {
    SCOPED_TRACE("shape " + std::to_string(i));
    expect_same_blobs(drawn(shapes[i]), 0.5f);
  }
}

TEST(DarkBlobs, EqualTheFloodFillOnRandomImages) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(0, 1);
  for (int i = 0; i < 60; ++i) {
    CoarseImage img;
    img.cols = 1 + (int)(random() % 40);
    img.rows = 1 + (int)(random() % 30);
    for (int k = 0; k < img.cols * img.rows; ++k) img.v.push_back(uniform(random));
    img.v[random() % img.v.size()] = std::nanf("");  // never dark
    SCOPED_TRACE("image " + std::to_string(i));
    expect_same_blobs(img, 0.3f + 0.4f * uniform(random));
  }
}

TEST(ReduceImage, SamplesTurnedOnReadingGiveTheBlocksOfTheirTwin) {
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    const unsigned top = (1u << bits) - 1;
    StoredImage stored, twin;
    for (StoredImage* img : {&stored, &twin}) {
      img->cols = 203;  // not a whole number of blocks, nor of eight samples
      img->rows = 150;
      img->bits = bits;
    }
    stored.turn = (uint16_t)top;
    unsigned char* a = stored.allocate();
    unsigned char* b = twin.allocate();
    std::mt19937 random(3);
    for (unsigned r = 0; r < stored.rows; ++r)
      for (unsigned c = 0; c < stored.cols; ++c) {
        // Paper with a dark square, and noise.
        const unsigned gray = (unsigned)((c > 40 && c < 90 && r > 30 && r < 80 ? 0.1 : 0.9) * top) +
                              (unsigned)(random() % (top / 50));
        const size_t i = (size_t)r * stored.cols + c;
        if (bits == 8) {
          a[i] = (uint8_t)(top - gray);
          b[i] = (uint8_t)gray;
        } else {
          const uint16_t turned = (uint16_t)(top - gray), plain = (uint16_t)gray;
          memcpy(a + 2 * i, &turned, 2);
          memcpy(b + 2 * i, &plain, 2);
        }
      }
    ASSERT_EQ(stored.at(50, 50), twin.at(50, 50));
    const CoarseImage x = reduce_image(stored, 40), y = reduce_image(twin, 40);
    EXPECT_EQ(x.k, y.k);
    EXPECT_EQ(x.flipped, y.flipped);
    ASSERT_EQ(x.v.size(), y.v.size());
    for (size_t i = 0; i < x.v.size(); ++i) ASSERT_EQ(x.v[i], y.v[i]) << i;
    EXPECT_FALSE(dark_blobs(x, 0.4f).empty());
  }
}

}  // namespace

// Block reduction, level scaling and connected regions of the coarse image.
#include "locate/coarse_image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/work_crew.h"

double CoarseImage::at(double c, double r) const {
  if (!contains(c, r)) return -1;
  const int c0 = std::min((int)c, cols - 2 < 0 ? 0 : cols - 2),
            r0 = std::min((int)r, rows - 2 < 0 ? 0 : rows - 2);
  const int c1 = std::min(c0 + 1, cols - 1), r1 = std::min(r0 + 1, rows - 1);
  const double fc = c - c0, fr = r - r0;
  const float* p = v.data();
  return (1 - fr) * ((1 - fc) * p[r0 * cols + c0] + fc * p[r0 * cols + c1]) +
         fr * ((1 - fc) * p[r1 * cols + c0] + fc * p[r1 * cols + c1]);
}

// The block means are counted in 4096 bins over the depth (a sixteenth of
// a gray for 8-bit scans, 16 grays of 65536 for 16-bit ones: far finer than
// the levels need).
constexpr int kBins = 4096;

static double bins_per_gray(int bits) { return (double)kBins / (1 << bits); }

// Adds n values to the bins in count.
static void count_values(const float* values, size_t n, int bits, uint32_t* count) {
  const double scale = bins_per_gray(bits);
  for (size_t i = 0; i < n; ++i) ++count[std::min(kBins - 1, (int)(values[i] * scale))];
}

// Values at the fractions q[0] < q[1] < ... of the n values counted.
static void percentiles(const uint32_t* count, size_t n, int bits, const double* q, int nq,
                        float* at) {
  const double scale = bins_per_gray(bits);
  size_t seen = 0;
  int bin = 0;
  for (int i = 0; i < nq; ++i) {
    const size_t want = (size_t)(q[i] * (n - 1));
    while (seen + count[bin] <= want) seen += count[bin++];
    at[i] = (float)((bin + 0.5) / scale);
  }
}

// sum[c] += the gray value of row[c] for the first `width` samples of a row
// as stored, `turn` turning them.
template <class Sample>
static void add_row(const unsigned char* stored, Sample turn, size_t width, uint32_t* sum) {
  const Sample* row = (const Sample*)(const void*)stored;
  // Eight at a time, a count the compiler turns into vector adds.
  const size_t whole = width / 8 * 8;
  for (size_t c = 0; c < whole; c += 8)
    for (size_t j = 0; j < 8; ++j) sum[c + j] += (Sample)(row[c + j] ^ turn);
  for (size_t c = whole; c < width; ++c) sum[c] += (Sample)(row[c] ^ turn);
}

CoarseImage reduce_image(const StoredImage& img, unsigned blocks) {
  CoarseImage out;
  const unsigned longer = std::max(img.cols, img.rows);
  out.k = std::max(1u, (longer + blocks - 1) / blocks);
  out.cols = (int)std::max(1u, img.cols / out.k);
  out.rows = (int)std::max(1u, img.rows / out.k);
  const int k = out.k;
  out.v.resize((size_t)out.cols * out.rows);
  // Column sums over a block's rows first (one pass along the rows, which
  // the compiler vectorises), then k of them to a block; bands of block
  // rows on the run's threads, since one thread cannot stream a large scan
  // out of memory as fast.
  const size_t width = (size_t)std::min<unsigned>(img.cols, (unsigned)(out.cols * k));
  const int band = std::max(1, (int)((size_t{1} << 20) / std::max<size_t>(1, width * k)));
  const size_t bands = (size_t)((out.rows + band - 1) / band);
  // Each band counts its block means in bins of its own, summed afterwards
  // (16 KiB a band of a mebisample or more).
  std::vector<uint32_t> counts(bands * kBins, 0);
  auto block_rows = [&](size_t b) {
    return std::make_pair((int)b * band, std::min(out.rows, ((int)b + 1) * band));
  };
  auto reduce_band = [&](size_t b) {
    std::vector<uint32_t> sum(width);
    const auto rows = block_rows(b);
    for (int br = rows.first; br < rows.second; ++br) {
      std::fill(sum.begin(), sum.end(), 0u);
      for (int r = br * k; r < br * k + k && r < (int)img.rows; ++r) {
        if (img.bits == 8)
          add_row(img.row((unsigned)r), (uint8_t)img.turn, width, sum.data());
        else
          add_row(img.row((unsigned)r), img.turn, width, sum.data());
      }
      for (int bc = 0; bc < out.cols; ++bc) {
        uint64_t s = 0;
        for (int c = bc * k; c < bc * k + k && c < (int)width; ++c) s += sum[c];
        out.v[(size_t)br * out.cols + bc] = (float)((double)s / (k * k));
      }
    }
    const size_t first = (size_t)rows.first * out.cols, last = (size_t)rows.second * out.cols;
    count_values(out.v.data() + first, last - first, img.bits, &counts[b * kBins]);
  };
  WorkCrew crew((int)std::min<size_t>(bands, (size_t)thread_count()));
  crew.run(bands, reduce_band);
  for (size_t b = 1; b < bands; ++b)
    for (int i = 0; i < kBins; ++i) counts[i] += counts[b * kBins + i];
  const double q[3] = {0.01, 0.5, 0.99};
  float at[3];
  percentiles(counts.data(), out.v.size(), img.bits, q, 3, at);
  const float lo = at[0], mid = at[1], hi = at[2];
  float dark = lo, paper = mid;
  if (mid - lo < hi - mid) {
    out.flipped = true;
    dark = hi;
  }
  const float span = paper - dark;
  if (!(std::fabs(span) > 0)) return out;  // a flat image: no blobs below any threshold
  crew.run(bands, [&](size_t b) {
    const auto rows = block_rows(b);
    float* x = out.v.data() + (size_t)rows.first * out.cols;
    float* const end = out.v.data() + (size_t)rows.second * out.cols;
    for (; x != end; ++x) *x = (*x - dark) / span;
  });
  return out;
}

namespace {

// A stretch of dark blocks along one block row, x0 to x1 inclusive.
struct Run {
  int x0, x1, y;
};

// The run's label's representative, halving the path on the way. Runs are
// numbered in 32 bits: a coarse image has far fewer blocks.
uint32_t root_of(std::vector<uint32_t>& parent, uint32_t i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Sums of x and x^2 over x0 .. x1.
int64_t sum_to(int64_t x) { return x * (x + 1) / 2; }
int64_t squares_to(int64_t x) { return x * (x + 1) * (2 * x + 1) / 6; }

// The runs of dark blocks among the w values of a row, their first and
// last x in pairs into ends (room for w + 1); returns how many it wrote.
// A function of its own, so that its loops keep their counters in
// registers.
int row_runs(const float* v, int w, float threshold, int* ends) {
  int n = 0;
  for (int x = 0; x < w;) {
    while (x < w && !(v[x] < threshold)) ++x;
    if (x == w) break;
    ends[n++] = x;
    while (x < w && v[x] < threshold) ++x;
    ends[n++] = x - 1;
  }
  return n;
}

// A blob's sums over its blocks, whole numbers, so exact in any order.
struct Sums {
  int64_t n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
};

}  // namespace

// The runs of every block row, joined to the runs of the row above that
// share a column, give the regions; each region's sums come from its runs
// in closed form. Regions are listed in the order of their first block
// along the rows.
std::vector<Blob> dark_blobs(const CoarseImage& img, float threshold) {
  const int w = img.cols, h = img.rows;
  std::vector<Run> runs;
  std::vector<uint32_t> parent;
  std::vector<int> ends(w + 1);
  uint32_t above = 0, above_end = 0;  // the previous row's runs
  for (int y = 0; y < h; ++y) {
    const uint32_t row_start = (uint32_t)runs.size();
    const int found = row_runs(&img.v[(size_t)y * w], w, threshold, ends.data());
    for (int i = 0; i < found; i += 2) {
      const int x0 = ends[i], x1 = ends[i + 1];
      const uint32_t id = (uint32_t)runs.size();
      runs.push_back(Run{x0, x1, y});
      parent.push_back(id);
      // Runs above that overlap this one's columns.
      while (above < above_end && runs[above].x1 < x0) ++above;
      for (uint32_t a = above; a < above_end && runs[a].x0 <= x1; ++a) {
        const uint32_t ra = root_of(parent, a), rb = root_of(parent, id);
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
      }
    }
    above = row_start;
    above_end = (uint32_t)runs.size();
  }
  // A region's representative is its run first along the rows (joins keep
  // the smaller number), so regions come in the order of their first block.
  std::vector<uint32_t> slot(runs.size(), UINT32_MAX);
  std::vector<Blob> blobs;
  std::vector<Sums> sums;
  for (uint32_t i = 0; i < runs.size(); ++i) {
    const uint32_t r = root_of(parent, i);
    if (slot[r] == UINT32_MAX) {
      slot[r] = (uint32_t)blobs.size();
      Blob b;
      b.x0 = runs[i].x0, b.x1 = runs[i].x1, b.y0 = b.y1 = runs[i].y;
      blobs.push_back(b);
      sums.emplace_back();
    }
    const Run& q = runs[i];
    Blob& b = blobs[slot[r]];
    Sums& s = sums[slot[r]];
    const int64_t m = q.x1 - q.x0 + 1, y = q.y;
    const int64_t sx = sum_to(q.x1) - sum_to(q.x0 - 1);
    s.n += m, s.sx += sx, s.sy += y * m;
    s.sxx += squares_to(q.x1) - squares_to(q.x0 - 1), s.syy += y * y * m, s.sxy += y * sx;
    b.x0 = std::min(b.x0, q.x0), b.x1 = std::max(b.x1, q.x1);
    b.y0 = std::min(b.y0, q.y), b.y1 = std::max(b.y1, q.y);
    if (q.x0 == 0 || q.x1 == w - 1 || q.y == 0 || q.y == h - 1) b.border = true;
  }
  for (size_t i = 0; i < blobs.size(); ++i) {
    Blob& b = blobs[i];
    const Sums& s = sums[i];
    b.n = (long)s.n;
    b.cx = (double)s.sx / b.n;
    b.cy = (double)s.sy / b.n;
    b.sxx = (double)s.sxx / b.n - b.cx * b.cx;
    b.syy = (double)s.syy / b.n - b.cy * b.cy;
    b.sxy = (double)s.sxy / b.n - b.cx * b.cy;
  }
  return blobs;
}

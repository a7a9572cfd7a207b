// Time of the aliasing test over every profile of a sine target against the
// time libtiff needs to decode the same image, both measured in this run.
// The image is decoded scanline by scanline, as the image loader does; the
// patch table comes from the target data file, placed in the image as the
// measurement places it, and the profiles are grouped and summed over each
// patch's central 80 % as the sine stage does (along image rows, over the
// box the region's turned corners span: at the bench's small skew that
// changes the work by nothing that matters).
//
// Usage: aliasing_bench IMAGE.tif DATAFILE OUTER_UL_COL OUTER_UL_ROW PPI SKEW_DEG
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/mtfexit.h"
#include "base/run_state.h"
#include "base/units.h"
#include "image/target_frame.h"
#include "sine/aliasing.h"
#include "sine/sampling.h"
#include "target/target_data.h"

namespace {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned short> gray;
  unsigned short at(int col, int row) const { return gray[(size_t)row * width + col]; }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opens the file and decodes every scanline into one buffer.
double time_decode(const char* path, Image* im) {
  const auto start = std::chrono::steady_clock::now();
  TIFF* tif = TIFFOpen(path, "r");
  if (!tif) {
    fprintf(stderr, "aliasing_bench: cannot open %s\n", path);
    exit(2);
  }
  uint32_t width = 0, height = 0;
  uint16_t bits = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  if (bits != 16) {
    fprintf(stderr, "aliasing_bench: %s is not a 16-bit image\n", path);
    exit(2);
  }
  im->width = (int)width;
  im->height = (int)height;
  im->gray.resize((size_t)width * height);
  for (uint32_t r = 0; r < height; r++) TIFFReadScanline(tif, &im->gray[(size_t)r * width], r, 0);
  TIFFClose(tif);
  return seconds_since(start);
}

struct AliasWork {
  long profiles = 0, samples = 0;
  int flagged = 0;
  double seconds = 0;
};

// Every group of n rows of every sine patch at or above the aliasing-test
// threshold becomes one profile of column sums; only alias_test is timed.
// single_rows: every row its own group, as at a skew above 5 degrees. The
// target's placement is the run state's (resolution, skew, corner).
AliasWork time_aliasing(const Image& im, bool single_rows) {
  AliasWork work;
  const double ppi = rs.g_ppi_horz, skew = rs.g_skew_avg;
  const double nyquist = ppi / (2 * kMmPerInch);
  std::vector<int> profile;
  for (unsigned i = 0; i < rs.g_number_of_patches; i++) {
    const TargetPatch& p = rs.g_test_pattern[i];
    if (p.kind != 0) continue;
    const double period = ppi / (p.frequency * std::cos(skew) * kMmPerInch);
    if (p.frequency < 0.3 * nyquist || period / 2 <= 0.95) continue;
    const int n =
        single_rows ? 1 : determine_number_of_rows_averaged(ppi, nyquist, p.frequency, skew);
    double left, top, right, bottom;
    target_mm_to_working(p.x + 0.1 * p.width, p.y + 0.1 * p.height, &left, &top);
    target_mm_to_working(p.x + 0.9 * p.width, p.y + 0.9 * p.height, &right, &bottom);
    const int c0 = std::max(0, (int)std::lround(left));
    const int c1 = std::min(im.width - 1, (int)std::lround(right));
    const int r0 = std::max(0, (int)std::lround(top));
    const int r1 = std::min(im.height - 1, (int)std::lround(bottom));
    const int w = c1 - c0;
    if (w < 1) continue;
    profile.resize(w + 1);
    for (int first = r0; first + n - 1 <= r1; first += n) {
      std::fill(profile.begin(), profile.end(), 0);
      for (int r = first; r < first + n; r++)
        for (int c = c0; c <= c1; c++) profile[c - c0] += im.at(c, r);
      const auto start = std::chrono::steady_clock::now();
      work.flagged += alias_test(profile.data(), w, period) != AliasResult::none;
      work.seconds += seconds_since(start);
      work.profiles++;
      work.samples += w + 1;
    }
  }
  return work;
}

}  // namespace

static int bench_aliasing(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr,
            "usage: aliasing_bench IMAGE.tif DATAFILE OUTER_UL_COL OUTER_UL_ROW PPI SKEW_DEG\n");
    return 2;
  }
  unsigned white = 0, black = 0, lowfreq = 0;
  if (!get_target_data(argv[2], &white, &black, &lowfreq)) return 2;
  rs.g_test_pattern_xul = (float)atof(argv[3]);
  rs.g_test_pattern_yul = (float)atof(argv[4]);
  rs.g_ppi_horz = rs.g_ppi_vert = atof(argv[5]);
  rs.g_skew_avg = atof(argv[6]) * kPi / 180;

  // Best of five for each, so none pays for a cold cache.
  Image im;
  double decode = 1e9, alias = 1e9, single = 1e9;
  AliasWork work, single_work;
  for (int i = 0; i < 5; i++) {
    decode = std::min(decode, time_decode(argv[1], &im));
    work = time_aliasing(im, false);
    alias = std::min(alias, work.seconds);
    single_work = time_aliasing(im, true);
    single = std::min(single, single_work.seconds);
  }

  printf("image: %d x %d pixels, 16 bits, %.1f MB\n", im.width, im.height,
         im.gray.size() * 2 / 1e6);
  printf("decode with libtiff:      %8.2f ms\n", decode * 1e3);
  printf("aliasing test:            %8.2f ms  (%ld profiles, %ld samples, %d flagged)\n",
         alias * 1e3, work.profiles, work.samples, work.flagged);
  printf("ratio aliasing / decode:  %8.2f\n", alias / decode);
  printf("single-row groups (skew above 5 degrees): %.2f ms, %ld profiles, ratio %.2f\n",
         single * 1e3, single_work.profiles, single / decode);
  return alias <= decode ? 0 : 1;
}

// A stage that ends the run ends the bench with its status, as it would mtf.
int main(int argc, char** argv) {
  try {
    return bench_aliasing(argc, argv);
  } catch (const ProgramEnd& end) {
    return end.status();
  }
}

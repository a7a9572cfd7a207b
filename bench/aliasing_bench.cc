// Time of the aliasing test over every profile of a 1000 ppi 16-bit sine
// target against the time libtiff needs to decode the same image. The image
// is generated, written as an uncompressed TIFF (the fastest to decode, so
// the strictest comparison) and read back scanline by scanline, as the image
// loader does; the profiles are grouped and summed as the sine stage does.
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sine/aliasing.h"
#include "sine/sampling.h"

namespace {

constexpr double kPpi = 1000;
constexpr double kSkew = 0.0035;  // radians (0.2 degrees), a careful scan
constexpr double kTargetWidthMm = 130, kTargetHeightMm = 50;

struct SinePatch {
  double x, y, width, height;  // mm
  double frequency;            // cycles/mm
};

// Fourteen sine patches side by side, 8 by 30 mm, up to just below the
// Nyquist frequency of 19.7 cycles/mm.
std::vector<SinePatch> layout() {
  const double f[] = {0.5, 1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 19.5};
  std::vector<SinePatch> patches;
  for (int i = 0; i < 14; i++) patches.push_back({5 + i * 8.5, 12, 8, 30, f[i]});
  return patches;
}

int px(double mm) { return (int)std::lround(mm / 25.4 * kPpi); }

struct Image {
  int width = px(kTargetWidthMm), height = px(kTargetHeightMm);
  std::vector<unsigned short> gray;
  unsigned short at(int col, int row) const { return gray[(size_t)row * width + col]; }
};

Image render(const std::vector<SinePatch>& patches) {
  Image im;
  im.gray.assign((size_t)im.width * im.height, 52000);
  std::mt19937 random(1);
  std::normal_distribution<double> noise(0, 300);
  for (const SinePatch& p : patches) {
    for (int r = px(p.y); r < px(p.y + p.height); r++)
      for (int c = px(p.x); c < px(p.x + p.width); c++) {
        const double mm = c / kPpi * 25.4;
        const double v = 30000 + 18000 * std::sin(2 * M_PI * p.frequency * mm) + noise(random);
        im.gray[(size_t)r * im.width + c] = (unsigned short)std::clamp(v, 0.0, 65535.0);
      }
  }
  return im;
}

void write_tiff(const Image& im, const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) {
    fprintf(stderr, "aliasing_bench: cannot create %s\n", path.c_str());
    exit(2);
  }
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, im.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, im.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
  for (int r = 0; r < im.height; r++)
    TIFFWriteScanline(tif, (void*)&im.gray[(size_t)r * im.width], r, 0);
  TIFFClose(tif);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opens the file and decodes every scanline into one buffer.
double time_decode(const std::string& path, std::vector<unsigned short>* out) {
  const auto start = std::chrono::steady_clock::now();
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  out->resize((size_t)width * height);
  for (uint32_t r = 0; r < height; r++) TIFFReadScanline(tif, &(*out)[(size_t)r * width], r, 0);
  TIFFClose(tif);
  return seconds_since(start);
}

struct AliasWork {
  long profiles = 0;
  long samples = 0;
  int flagged = 0;
  double seconds = 0;
};

// Every group of n rows of every patch at or above the aliasing-test
// threshold becomes one profile of column sums; only alias_test is timed.
// single_rows: every row its own group, as at a skew above 5 degrees.
AliasWork time_aliasing(const Image& im, const std::vector<SinePatch>& patches, bool single_rows) {
  AliasWork work;
  const double nyquist = kPpi / 50.8;
  std::vector<int> profile;
  for (const SinePatch& p : patches) {
    const double period = kPpi / (p.frequency * std::cos(kSkew) * 25.4);
    if (p.frequency < 0.3 * nyquist || period / 2 <= 0.95) continue;
    const int n =
        single_rows ? 1 : determine_number_of_rows_averaged(kPpi, nyquist, p.frequency, kSkew);
    // The measuring area: the central 80 % of the patch.
    const int c0 = px(p.x + 0.1 * p.width), c1 = px(p.x + 0.9 * p.width);
    const int r0 = px(p.y + 0.1 * p.height), r1 = px(p.y + 0.9 * p.height);
    const int w = c1 - c0;
    profile.assign(w + 1, 0);
    for (int first = r0; first + n - 1 <= r1; first += n) {
      std::fill(profile.begin(), profile.end(), 0);
      for (int r = first; r < first + n; r++)
        for (int c = c0; c <= c1; c++) profile[c - c0] += im.at(c, r);
      const auto start = std::chrono::steady_clock::now();
      work.flagged += alias_test(profile.data(), w, period) != 0;
      work.seconds += seconds_since(start);
      work.profiles++;
      work.samples += w + 1;
    }
  }
  return work;
}

}  // namespace

int main() {
  const std::vector<SinePatch> patches = layout();
  Image im = render(patches);
  char dir[] = "/tmp/aliasing_bench_XXXXXX";
  if (!mkdtemp(dir)) {
    perror("aliasing_bench: mkdtemp");
    return 2;
  }
  const std::string path = std::string(dir) + "/target.tif";
  write_tiff(im, path);

  // Best of five for each, so none pays for a cold cache.
  double decode = 1e9, alias = 1e9, single = 1e9;
  AliasWork work, single_work;
  for (int i = 0; i < 5; i++) {
    decode = std::min(decode, time_decode(path, &im.gray));
    work = time_aliasing(im, patches, false);
    alias = std::min(alias, work.seconds);
    single_work = time_aliasing(im, patches, true);
    single = std::min(single, single_work.seconds);
  }
  remove(path.c_str());
  rmdir(dir);

  printf("image: %d x %d pixels, 16 bits, %.1f MB uncompressed\n", im.width, im.height,
         im.gray.size() * 2 / 1e6);
  printf("decode with libtiff:           %8.2f ms\n", decode * 1e3);
  printf("aliasing test, skew 0.2 deg:   %8.2f ms  (%ld profiles, %ld samples, %d flagged)\n",
         alias * 1e3, work.profiles, work.samples, work.flagged);
  printf("ratio aliasing / decode:       %8.2f\n", alias / decode);
  printf("single-row profiles (skew > 5 deg): %.2f ms, %ld profiles, ratio %.2f\n", single * 1e3,
         single_work.profiles, single / decode);
  return alias <= decode ? 0 : 1;
}

// The DFT magnitudes of a real segment, computed exactly (up to rounding)
// in O(n log n): an even segment is packed into a complex one of half the
// length, and the complex DFT of any length is done by Bluestein's
// algorithm on radix-2/4 FFTs. The segment lengths of one patch are nearly
// all the same, so each thread keeps the tables of its last length.
#include "sine/segment_dft.h"

#include "base/units.h"

#include <algorithm>
#include <cmath>

namespace {

// Iterative FFT of length m (a power of two), forward direction: radix-4
// passes after one radix-2 stage when log2 m is odd. The twiddles of every
// radix-2 stage lie side by side, so a pass reads them in order.
struct Fft {
  int m = 0;
  bool odd_stages = false;         // log2 m is odd
  std::vector<int> reversed;       // bit-reversal permutation
  std::vector<double> w_re, w_im;  // stage of length len: entries len/2 .. len-1

  void plan(int size) {
    m = size;
    reversed.resize(m);
    int bits = 0;
    while ((1 << bits) < m) bits++;
    odd_stages = bits % 2 == 1;
    for (int i = 0; i < m; i++) {
      int r = 0;
      for (int b = 0; b < bits; b++) r |= ((i >> b) & 1) << (bits - 1 - b);
      reversed[i] = r;
    }
    w_re.assign(m, 0);
    w_im.assign(m, 0);
    for (int len = 2; len <= m; len <<= 1)
      for (int j = 0; j < len / 2; j++) {
        w_re[len / 2 + j] = std::cos(2 * kPi * j / len);
        w_im[len / 2 + j] = -std::sin(2 * kPi * j / len);
      }
  }

  void run(double* __restrict re, double* __restrict im) const {
    for (int i = 0; i < m; i++) {
      const int r = reversed[i];
      if (r > i) std::swap(re[i], re[r]), std::swap(im[i], im[r]);
    }
    int h = 1;         // size of the sub-transforms done so far
    if (odd_stages) {  // one radix-2 stage first, twiddle 1
      for (int i = 0; i + 1 < m; i += 2) {
        const double ur = re[i], ui = im[i];
        re[i] = ur + re[i + 1];
        im[i] = ui + im[i + 1];
        re[i + 1] = ur - re[i + 1];
        im[i + 1] = ui - im[i + 1];
      }
      h = 2;
    }
    // Radix 4: two radix-2 stages (sizes 2h and 4h) in one pass.
    for (; 4 * h <= m; h *= 4) {
      const double* __restrict ar = w_re.data() + h;  // W_2h^j
      const double* __restrict ai = w_im.data() + h;
      const double* __restrict br = w_re.data() + 2 * h;  // W_4h^j
      const double* __restrict bi = w_im.data() + 2 * h;
      for (int i = 0; i < m; i += 4 * h) {
        double* __restrict r = re + i;
        double* __restrict q = im + i;
        for (int j = 0; j < h; j++) {
          const double x1r = r[j + h] * ar[j] - q[j + h] * ai[j];
          const double x1i = r[j + h] * ai[j] + q[j + h] * ar[j];
          const double x3r = r[j + 3 * h] * ar[j] - q[j + 3 * h] * ai[j];
          const double x3i = r[j + 3 * h] * ai[j] + q[j + 3 * h] * ar[j];
          const double y0r = r[j] + x1r, y0i = q[j] + x1i;
          const double y1r = r[j] - x1r, y1i = q[j] - x1i;
          const double y2r = r[j + 2 * h] + x3r, y2i = q[j + 2 * h] + x3i;
          const double y3r = r[j + 2 * h] - x3r, y3i = q[j + 2 * h] - x3i;
          // W_4h^j y2, and W_4h^(j+h) y3 = -i W_4h^j y3.
          const double z2r = y2r * br[j] - y2i * bi[j], z2i = y2r * bi[j] + y2i * br[j];
          const double z3r = y3r * bi[j] + y3i * br[j], z3i = y3i * bi[j] - y3r * br[j];
          r[j] = y0r + z2r;
          q[j] = y0i + z2i;
          r[j + 2 * h] = y0r - z2r;
          q[j + 2 * h] = y0i - z2i;
          r[j + h] = y1r + z3r;
          q[j + h] = y1i + z3i;
          r[j + 3 * h] = y1r - z3r;
          q[j + 3 * h] = y1i - z3i;
        }
      }
    }
  }
};

// The first K outputs of the complex DFT of any length n, by Bluestein's
// algorithm: with kj = (k^2 + j^2 - (k-j)^2) / 2, X_k is the convolution of
// the chirped input z_j w_j, w_j = e^(-i pi j^2 / n), with conj(w), times
// w_k. It needs the lags -(n-1) .. K-1, so a cyclic convolution of length
// M >= n + K - 1 does not wrap.
struct Bluestein {
  int n = 0, outputs = 0;
  Fft fft;
  std::vector<double> w_re, w_im;            // the chirp w_j, j < n
  std::vector<double> filter_re, filter_im;  // FFT of conj(w) laid out cyclically, divided by M
  std::vector<double> re, im;                // input and result, length M

  void plan(int length, int k_outputs) {
    n = length;
    outputs = k_outputs;
    int m = 1;
    while (m < n + outputs - 1) m <<= 1;
    fft.plan(m);
    const int chirp_length = std::max(n, outputs);
    w_re.resize(chirp_length);
    w_im.resize(chirp_length);
    for (int j = 0; j < chirp_length; j++) {
      // j^2 mod 2n keeps the angle small and exact for long segments.
      const double angle = kPi * (double)(((long long)j * j) % (2LL * n)) / n;
      w_re[j] = std::cos(angle);
      w_im[j] = -std::sin(angle);
    }
    filter_re.assign(m, 0);
    filter_im.assign(m, 0);
    for (int lag = 0; lag < outputs; lag++) filter_re[lag] = w_re[lag], filter_im[lag] = -w_im[lag];
    for (int lag = 1; lag < n; lag++)
      filter_re[m - lag] = w_re[lag], filter_im[m - lag] = -w_im[lag];
    fft.run(filter_re.data(), filter_im.data());
    for (int i = 0; i < m; i++) filter_re[i] /= m, filter_im[i] /= m;
    re.resize(m);
    im.resize(m);
  }

  // Takes z in re/im[0..n-1]; leaves X_0 .. X_(K-1) in re/im[0..K-1].
  void run() {
    const int m = fft.m;
    for (int j = 0; j < n; j++) {
      const double r = re[j] * w_re[j] - im[j] * w_im[j];
      im[j] = re[j] * w_im[j] + im[j] * w_re[j];
      re[j] = r;
    }
    std::fill(re.begin() + n, re.end(), 0.0);
    std::fill(im.begin() + n, im.end(), 0.0);
    fft.run(re.data(), im.data());
    // Filter, then the inverse FFT as the conjugate of the forward FFT of
    // the conjugate.
    for (int i = 0; i < m; i++) {
      const double r = re[i] * filter_re[i] - im[i] * filter_im[i];
      const double q = re[i] * filter_im[i] + im[i] * filter_re[i];
      re[i] = r;
      im[i] = -q;
    }
    fft.run(re.data(), im.data());
    for (int k = 0; k < outputs; k++) {
      const double r = re[k], q = -im[k];
      re[k] = r * w_re[k] - q * w_im[k];
      im[k] = r * w_im[k] + q * w_re[k];
    }
  }
};

// e^(-2 pi i k / n) for k <= n/2: the twiddles that split the packed
// transform of an even segment into its even and odd halves.
struct SplitTwiddles {
  int n = 0;
  std::vector<double> re, im;

  void plan(int length) {
    n = length;
    re.resize(n / 2 + 1);
    im.resize(n / 2 + 1);
    for (int k = 0; k <= n / 2; k++) {
      re[k] = std::cos(2 * kPi * k / n);
      im[k] = -std::sin(2 * kPi * k / n);
    }
  }
};

Bluestein& bluestein(int n, int outputs) {
  thread_local Bluestein b;
  if (b.n != n || b.outputs != outputs) b.plan(n, outputs);
  return b;
}

// Even n = 2L: z_j = d_2j + i d_2j+1 has the DFT Z, and the segment's
// X_k = E_k + e^(-2 pi i k/n) O_k with E_k = (Z_k + conj Z_(L-k)) / 2 and
// O_k = (Z_k - conj Z_(L-k)) / 2i, indices mod L.
void even_spectrum(const std::vector<double>& d, int n, std::vector<double>* s) {
  const int L = n / 2;
  Bluestein& b = bluestein(L, L);
  for (int j = 0; j < L; j++) b.re[j] = d[2 * j], b.im[j] = d[2 * j + 1];
  b.run();
  thread_local SplitTwiddles t;
  if (t.n != n) t.plan(n);
  for (int k = 1; k <= L; k++) {
    const int k1 = k % L, k2 = (L - k) % L;
    const double zr = b.re[k1], zi = b.im[k1], cr = b.re[k2], ci = -b.im[k2];
    const double er = (zr + cr) / 2, ei = (zi + ci) / 2;
    const double or_ = (zi - ci) / 2, oi = -(zr - cr) / 2;
    const double xr = er + or_ * t.re[k] - oi * t.im[k];
    const double xi = ei + or_ * t.im[k] + oi * t.re[k];
    (*s)[k] = std::sqrt(xr * xr + xi * xi);
  }
}

void odd_spectrum(const std::vector<double>& d, int n, std::vector<double>* s) {
  const int bins = n - n / 2;
  Bluestein& b = bluestein(n, bins + 1);
  for (int j = 0; j < n; j++) b.re[j] = d[j], b.im[j] = 0;
  b.run();
  for (int k = 1; k <= bins; k++) (*s)[k] = std::sqrt(b.re[k] * b.re[k] + b.im[k] * b.im[k]);
}

}  // namespace

void segment_spectrum(const int* x, int n, std::vector<double>* spectrum) {
  spectrum->assign(n - n / 2 + 1, 0.0);
  if (n <= 0) return;
  double sum = 0;
  for (int j = 0; j < n; j++) sum += x[j];
  const double mean = sum / n;
  thread_local std::vector<double> d;
  d.resize(n);
  for (int j = 0; j < n; j++) d[j] = x[j] - mean;
  if (n % 2 == 0)
    even_spectrum(d, n, spectrum);
  else
    odd_spectrum(d, n, spectrum);
}

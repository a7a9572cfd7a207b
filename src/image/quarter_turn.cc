// Quarter turns: a block of file rows is cut into squares of one vector's
// worth of samples (8 of 16 bits, 16 of 8 bits); each square is loaded row
// by row, transposed in registers and stored column by column, so that
// every working row receives whole vectors. The squares are taken along the
// file rows, a band of them at a time: the loads stream along the rows, and
// each working row receives its next vector from the next band. On several
// threads that turned a scan in about a fifth less time than taking the
// squares down the file columns, which writes each working row's part in
// one run. The ragged right and bottom edges go one sample at a time. The
// vectors are the compiler's generic ones, which it maps onto SSE2 or NEON.
#include "image/quarter_turn.h"

#include <cstring>

namespace {

template <typename Sample>
using Vector __attribute__((vector_size(16))) = Sample;

Vector<unsigned short> interleave_low(Vector<unsigned short> a, Vector<unsigned short> b) {
  return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
Vector<unsigned short> interleave_high(Vector<unsigned short> a, Vector<unsigned short> b) {
  return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}
Vector<unsigned char> interleave_low(Vector<unsigned char> a, Vector<unsigned char> b) {
  return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
Vector<unsigned char> interleave_high(Vector<unsigned char> a, Vector<unsigned char> b) {
  return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                 31);
}

// Transposes the square whose row k starts at from + k * from_step into
// columns starting at to + i * to_step. Interleaving row k with row
// k + n/2, log2(n) times over, leaves column i in vector i.
template <typename Sample>
inline void transpose_square(const Sample* from, ptrdiff_t from_step, Sample* to,
                             ptrdiff_t to_step) {
  constexpr int n = (int)kQuarterTurnSquare<Sample>;
  Vector<Sample> v[n], w[n];
#pragma GCC unroll 16
  for (int k = 0; k < n; k++) memcpy(&v[k], from + k * from_step, sizeof v[k]);
#pragma GCC unroll 4
  for (int round = 1; round < n; round *= 2) {
#pragma GCC unroll 8
    for (int k = 0; k < n / 2; k++) {
      w[2 * k] = interleave_low(v[k], v[k + n / 2]);
      w[2 * k + 1] = interleave_high(v[k], v[k + n / 2]);
    }
#pragma GCC unroll 16
    for (int k = 0; k < n; k++) v[k] = w[k];
  }
#pragma GCC unroll 16
  for (int i = 0; i < n; i++) memcpy(to + i * to_step, &v[i], sizeof v[i]);
}

}  // namespace

template <typename Sample>
void turn_rows_quarter(const Sample* block, size_t stride, long first, long count, long cols,
                       long rows, bool clockwise, Sample* image) {
  constexpr long n = kQuarterTurnSquare<Sample>;
  // Block pixel (x, r) goes to image[start(x) + r * along].
  const ptrdiff_t along = clockwise ? -1 : 1;
  auto start = [&](long x) {
    return clockwise ? (ptrdiff_t)x * rows + (rows - 1 - first)
                     : (ptrdiff_t)(cols - 1 - x) * rows + first;
  };
  // Clockwise, a working row runs up its file column: a square's rows are
  // loaded bottom first, so that each column comes out in that order, and
  // the next file column is the next working row. Counter-clockwise, rows
  // are loaded top first and the next file column is the working row above.
  const ptrdiff_t from_step = clockwise ? -(ptrdiff_t)stride : (ptrdiff_t)stride;
  const ptrdiff_t to_step = clockwise ? rows : -rows;
  const long square_rows = count / n * n, square_cols = cols / n * n;
  for (long r0 = 0; r0 < square_rows; r0 += n) {
    for (long x0 = 0; x0 < square_cols; x0 += n) {
      const Sample* from = block + (size_t)(clockwise ? r0 + n - 1 : r0) * stride + x0;
      transpose_square(from, from_step, image + start(x0) + (clockwise ? -(r0 + n - 1) : r0),
                       to_step);
    }
  }
  for (long r = 0; r < count; r++)
    for (long x = r < square_rows ? square_cols : 0; x < cols; x++)
      image[start(x) + r * along] = block[(size_t)r * stride + x];
}

template void turn_rows_quarter(const unsigned char*, size_t, long, long, long, long, bool,
                                unsigned char*);
template void turn_rows_quarter(const unsigned short*, size_t, long, long, long, long, bool,
                                unsigned short*);

// Quarter turns of blocks of file rows into the working image, in squares
// of samples transposed in vector registers.
#pragma once

#include <cstddef>

// Side of the squares, in samples: one 16-byte vector's worth. Blocks whose
// row count is a multiple of it are turned without a ragged bottom edge.
template <typename Sample>
constexpr long kQuarterTurnSquare = 16 / (long)sizeof(Sample);

// Writes file rows first .. first + count - 1 of a scan `cols` samples wide
// and `rows` high (row r of the block at block + r * stride) into `image`,
// the whole scan turned a quarter: clockwise, file pixel (x, y) goes to
// working row x, column rows - 1 - y; counter-clockwise, to working row
// cols - 1 - x, column y. Working rows are `rows` samples long.
template <typename Sample>
void turn_rows_quarter(const Sample* block, size_t stride, long first, long count, long cols,
                       long rows, bool clockwise, Sample* image);

// Decoding the strips of a TIFF file on several threads, each thread with a
// libtiff handle of its own, in groups of consecutive strips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

typedef struct tiff TIFF;

// Where decoded rows go. When in_place is set, in_place(first, count) is where
// file rows first .. first + count - 1 are decoded (a scanline apart); otherwise
// rows are decoded into a buffer of the decoding thread. place(rows, first,
// count) then receives file rows first .. first + count - 1. Both are called
// on the decoding threads, each call with rows no other call touches.
// Groups of rows are made a multiple of row_multiple rows where whole strips
// allow it without doubling their size (a turn moves squares of rows).
struct RowSink {
  std::function<unsigned char*(uint32_t first, uint32_t count)> in_place;
  std::function<void(unsigned char* rows, uint32_t first, uint32_t count)> place;
  uint32_t row_multiple = 1;
};

// Decodes every strip of tif (opened again by its file name once per
// thread) into sink, on up to `threads` threads: one per 4 MiB of an
// uncompressed image, fewer when the buffers of more would pass a few MiB. libtiff's
// messages on those handles are not shown: a strip that fails or draws one
// is returned, with every strip that could not be decoded, in ascending
// order, for the caller to read again through tif, which shows them. All
// strips are returned, none placed, when the file cannot be opened again,
// differs from tif, or one group of strips does not fit the buffer budget.
std::vector<uint32_t> decode_strips(TIFF* tif, int threads, const RowSink& sink);

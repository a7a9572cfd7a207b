// Binary PGM (P5) header.
#pragma once

struct PgmHeader {
  long cols = 0, rows = 0, maxval = 0;
  long data_offset = 0;  // byte where the pixel data begin
};

// Reads a binary PGM header: lines beginning with '#' may come first, then
// the magic "P5", width, height and maximum gray value as white-space
// separated numbers with comments between them. False when the file is no
// PGM, including a header cut off or broken before its maximum gray value,
// and for a FIFO, socket or device, which is not opened.
bool read_pgm_header(const char* name, PgmHeader* h);

// Turning the image file into the upright working image, and the row reader
// used before the working image exists.
#pragma once

#include <cstddef>

typedef struct tiff TIFF;

// Loads the whole scan, whose sides the image file's reader has checked
// (image/image_sides.h), into rs.g_image_array, turned upright by the
// orientation code (0 turn 90 cw, 1 turn 180, 2 turn 90 ccw, 3 as is), with
// the polarity inversion applied; prepares the diagnostic copy with option d
// or rs.g_diagnostic_copy (clearing rs.g_debug when the diagnostic image's
// name is the scan itself); sets rs.g_orientation;
// converts the outer corners into working-image pixels. tif is null for PGM
// and raw images; a TIFF's strips are decoded on thread_count() threads.
// Ends the program on an unreadable row or exhausted memory.
void read_in_image(TIFF* tif, short orientation, const char* image_filename);

// Fills buf with file row `row`, inverted as the working image is. buf holds
// one file row: rs.g_scan_cols bytes for PGM and raw, the TIFF scanline size
// otherwise. Returns only on success; any failure ends the program.
void read_scan_line(TIFF* tif, unsigned char* buf, short row);

// Bytes of one file row as read_scan_line delivers it: rs.g_scan_cols for
// PGM and raw, the TIFF scanline size otherwise; 0 when it cannot be held.
size_t file_row_bytes(TIFF* tif);

// Reads row `row` of a PGM or raw file into buf. Returns 0 on success, -1
// otherwise (row out of range, 16-bit data, short read, failed seek).
int raw_readscanline(unsigned char* buf, short row);

// Writes the diagnostic image name for image_filename into name (size bytes):
// the base name cut before its first ".", at most 8 characters, then "_box.tif".
void diagnostic_image_name(const char* image_filename, char* name, int size);

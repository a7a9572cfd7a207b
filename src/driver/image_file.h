// The image file of a run: opening it, deciding its kind (TIFF, binary PGM or
// raw) and refusing images the measurement cannot use.
#pragma once

typedef struct tiff TIFF;

// Opens `name`: through the installed image opener (image/image_opener.h)
// when it takes the file (a file it cannot read is refused, status -1);
// otherwise through libtiff into *tif unless the name's last "." begins
// ".pgm" or ".PGM"; otherwise, or when libtiff refuses it, as a descriptor in
// rs.g_scan_image_file_id, with a binary PGM header read into the format
// fields (rs.g_pgm = 1). Returns false, after saying why on standard error,
// when the file cannot be opened (a FIFO, socket or device is not opened at
// all). A PGM of more than 8 bits ends the program.
bool open_image_file(const char* name, TIFF** tif);

// Completes the format fields of the opened image: the TIFF checks (each
// failure on both outputs, status -1), or the raw geometry asked of the
// operator; refuses sizes outside 1..kMaxImageSide, beyond the pixel budget
// or, for a compressed TIFF, beyond what the file can hold
// (image/image_budget.h); sets bytes per pixel and maximum pixel value.
void read_image_format(const char* name, TIFF* tif);

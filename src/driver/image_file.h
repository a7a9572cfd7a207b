// The image file of a run: opening it, deciding its kind (TIFF, binary PGM or
// raw) and refusing images the measurement cannot use.
#pragma once

#include <string>

typedef struct tiff TIFF;

// Opens a file of a kind the core itself does not read as a TIFF handle.
// Returns null with *error empty for a file it does not take, null with a
// one-line reason naming the file for one it takes but cannot read.
using ImageOpener = TIFF* (*)(const char* name, unsigned max_side, std::string* error);

// Installs an opener that open_image_file tries before everything else
// (null removes it). The companions install the camera image reader; mtf
// installs none and keeps its TIFF, PGM and raw inputs.
void set_image_opener(ImageOpener opener);

// Opens `name`: through the installed opener when it takes the file (a file
// it cannot read is refused, status -1); otherwise through libtiff into *tif unless the name's last "." begins
// ".pgm" or ".PGM"; otherwise, or when libtiff refuses it, as a descriptor in
// rs.g_scan_image_file_id, with a binary PGM header read into the format
// fields (rs.g_pgm = 1). Returns false, after saying why on standard error,
// when the file cannot be opened. A PGM of more than 8 bits ends the program.
bool open_image_file(const char* name, TIFF** tif);

// Completes the format fields of the opened image: the TIFF checks (each
// failure on both outputs, status -1), or the raw geometry asked of the
// operator; refuses sizes outside 1..32767; sets bytes per pixel and maximum
// pixel value.
void read_image_format(const char* name, TIFF* tif);

// The resolution a scan file states for itself (the TIFF resolution tags).
#pragma once

#include <tiffio.h>

#include <string>

// The file's resolution in pixels per inch along its rows (*x) and columns
// (*y); 0 for an axis the file states nothing for, for a resolution without
// unit, and for PGM and raw images (tif null).
void stored_resolution(TIFF* tif, double* x, double* y);

// The same for the TIFF file at `path`; 0 and 0 when it is no TIFF libtiff
// opens (a FIFO, socket or device is not opened). libtiff's messages go to
// its handlers.
void stored_resolution_of(const std::string& path, double* x, double* y);

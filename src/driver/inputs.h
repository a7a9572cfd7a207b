// The operator's inputs for one run: image file, target data file, corners,
// direction, bar rotation, printer and camera geometry.
#pragma once

typedef struct tiff TIFF;

// Opens the image (TIFF handle in *tif, or rs.g_scan_image_file_id), sets the
// image format fields, reads the target data file (white, black and
// lowest-frequency indices come from get_target_data) and sets the geometry
// inputs. Skips every prompt answered on the command line. Ends the program
// on a fatal condition.
void get_args(char* image_filename, char* data_filename, TIFF** tif, unsigned* white,
              unsigned* black, unsigned* lowfreq);

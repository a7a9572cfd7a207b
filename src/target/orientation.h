// Deciding how the target lies in the scan from the white patch.
#pragma once

typedef struct tiff TIFF;

// Returns the orientation code: 3 or 1 for a horizontal measurement, 0 or 2
// for a vertical one. tif is null for PGM and raw scans.
short get_orientation(TIFF* tif, unsigned white);

// Adds every value of scan rows [first_row, end_row) and columns
// [first_col, last_col] to *sum, counting them in *count. buf holds one row.
void do_white_patch(unsigned char* buf, TIFF* tif, double* sum, unsigned* count, short first_row,
                    short end_row, short first_col, short last_col);

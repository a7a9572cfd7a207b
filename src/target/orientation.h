// Deciding how the target lies in the scan: for a sine target from where its
// white patch is, for a bar target from the operator's answers.
#pragma once

typedef struct tiff TIFF;

// Returns the orientation code: 3 or 1 for a horizontal measurement, 0 or 2
// for a vertical one. Of the two ways the target can lie, the one whose
// predicted white-patch square is brighter wins; a square wholly outside the
// scan loses. Reads scan rows from the file; tif is null for PGM and raw.
short get_orientation(TIFF* tif, unsigned white);

// Orientation code of a bar target from the operator's direction
// (rs.g_scan_orient) and rotation (rs.g_upright, degrees).
short bar_target_orientation();

// Adds every value of scan rows [first_row, end_row) and columns
// [first_col, last_col] that lies inside the scan to *sum, counting them in
// *count. buf holds one file row.
void do_white_patch(unsigned char* buf, TIFF* tif, double* sum, unsigned* count, short first_row,
                    short end_row, short first_col, short last_col);

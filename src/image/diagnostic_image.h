// The diagnostic image: an 8-bit palette copy of the working image with the
// places where the program measured painted in reserved values.
#pragma once

// Paints the line from (c1, r1) to (c2, r2), working frame, with `value`
// into the diagnostic copy; period 0 is solid, otherwise every row (steep
// lines) or column (flat lines) that is a multiple of the period is left
// out. Only the part of the line inside the copy is painted.
void draw_bound(int c1, int r1, int c2, int r2, unsigned char value, int period);

// Paints the last marks into the diagnostic copy once every stage has run:
// the patch outlines, the operator's corner points and the outer corners.
void finish_diagnostic_copy(short orientation);

// Row y of the diagnostic copy the way the scan lies (rs.g_scan_cols values):
// the copy's own row, or buf (as long) filled from it.
unsigned char* diagnostic_scan_row(short orientation, unsigned y, unsigned char* buf);

// The colour of every value of the diagnostic copy, 8 bits per channel:
// gray for image content, a colour for each mark value.
void diagnostic_colours(unsigned char rgb[256][3]);

// A mark of the diagnostic copy as its key gives it: its colour and what
// the program painted in it.
struct DiagnosticMark {
  unsigned char rgb[3];
  const char* meaning;
};
extern const DiagnosticMark kDiagnosticMarks[3];

// Writes the finished diagnostic copy to rs.dtif as a palette TIFF in the
// scan's orientation and closes it.
void write_diagnostic_image(short orientation);

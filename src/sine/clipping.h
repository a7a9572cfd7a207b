// Sine and bar patches driven past the range of gray values the file can
// hold: a scanner's or a camera's sharpening that overshoots flattens the
// wave's tips at gray 0 or at the top gray, and its peak modulation then
// reads low although every stage runs through.
#pragma once

#include <string>

#include "base/target_patch.h"

// Counts the pixels of every sine or bar patch's measuring area (the row
// walker's) that lie inside the working image, and those of them at gray 0
// and at g_max_pixel_value. Reads the patch table and the working image;
// writes area_pixels, dark_clipped and light_clipped. Prints nothing.
void measure_clipping();

// The share of a measuring area's pixels at either end of the gray range,
// 0 to 1; negative when no pixel of the area lies in the image.
double clipped_fraction(long area_pixels, long dark, long light);

// More than 1 % of the area at the ends: the peak is no longer the wave's.
bool is_clipped(double fraction);

// The problem line of a clipped patch ("the patch at 5 cy/mm is clipped:
// 3.9 % of its pixels at gray 0; its peak reads low"), "" when it is not
// clipped. top_gray is the highest gray the file can hold.
std::string clipping_problem(double frequency, long area_pixels, long dark, long light,
                             int top_gray);

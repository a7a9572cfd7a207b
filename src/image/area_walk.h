// The row walker over a patch's measuring area in the working image, shared
// by the density and the sine measurements.
#pragma once

// Sets g_R1..g_R4, g_C1..g_C4 from the patch's measuring area, g_l from its
// width, and g_cr = -1, ready for the first next_ep_pair call.
void start_area_walk(unsigned patch);

// Produces the next row of the measuring area: 1 with the row in g_cr and
// its inclusive span g_lc..g_rc (empty when g_rc < g_lc), or 0 when the area
// is exhausted. A walk begins with start_area_walk: the area may contain row
// -1, so g_cr = -1 cannot mark the start. The patch's height is used for
// negative skews.
short next_ep_pair(int patch);

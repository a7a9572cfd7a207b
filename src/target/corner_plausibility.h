// Whether the resolutions that the entered corner points give are ones a
// scan can have. Corner points on the wrong patches, or the wrong direction
// letter, give resolutions far apart or far from the file's own; the
// measurement then means nothing although every stage runs through.
#pragma once

#include <string>

struct CornerVerdict {
  bool holds;          // the resolutions are plausible
  std::string reason;  // when not: one line (no newline) naming the likely cause; else ""
};

// ppi_horz, ppi_vert: resolutions the corner points give along the scan's
// rows and columns (HORZ and VERT of the report), pixels per inch.
// stored_horz, stored_vert: the scan file's own resolution along the same
// axes, 0 for an axis it states none for. Fails
// when the two measured resolutions are more than 5 % apart (unless the
// file states two resolutions more than 5 % apart), or when either is more
// than 10 % from the stored one.
CornerVerdict judge_corner_geometry(double ppi_horz, double ppi_vert, double stored_horz,
                                    double stored_vert);

// The finding of a failing verdict without its advice ("842 x 297 ppi, more
// than 5 % apart", "no resolution a scan can have"); "" when it holds.
std::string corner_geometry_finding(double ppi_horz, double ppi_vert, double stored_horz,
                                    double stored_vert);

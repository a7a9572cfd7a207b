// Target geometry: skew, resolution, orientation code, outer corners, the
// completeness check and the per-patch image frequency and specification
// limits.
#pragma once

typedef struct tiff TIFF;

// Signed angle from vector a to vector b, radians.
double angle_between_vectors(double ax, double ay, double bx, double by);

// Sets rs.g_ppi_horz, rs.g_ppi_vert and rs.g_target_res from the corners.
void approx_ppi(short direction);

// Sets the three skew fields from the corner points, then calls approx_ppi.
void compute_skew_angles(short direction);

// Recomputes skews, resolutions and rs.g_target_res from the corner points and
// the corner patches for the given orientation code.
void compute_correct_skews(short orientation);

// Computes the four outer target corners (scan frame).
void internal_to_external_corners(short orientation);

struct TargetPatch;

// The specification limits of a sine or bar patch at its image frequency,
// from the set chosen for the run and its resolution class; false (and the
// limits far outside every value) where the specification sets none.
bool patch_spec_limits(const TargetPatch& p, double* low, double* high);

// Sets up the geometry of the run (refining corners with option b, deciding
// the orientation) and returns the orientation code. data_filename is used
// only in the quit message; tif is null for PGM and raw scans.
short initialize(const char* data_filename, unsigned white, TIFF* tif);

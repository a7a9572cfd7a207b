// Whether a located target can be the target its data file describes. The
// locator fits the data file's frame to whatever it finds; with another
// target's data file it can still find one, of a size in pixels that no
// resolution of the scan explains, or one whose patches lie elsewhere or
// hold other densities. Typed corners are judged apart (the report's corner
// geometry check): there the likely slip is a corner.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "locate/affine.h"
#include "locate/coarse_image.h"
#include "locate/locate.h"
#include "locate/target_model.h"

// "" when the resolutions the location gives can be the scan's; else the
// refusal: "the target in IMAGE does not match DATAFILE (it gives 435 x 500
// ppi, more than 5 % apart): is it the right data file?". stored_x,
// stored_y: the file's resolution along the scan's rows and columns, 0
// where it states none; `scanned`: it is the scan's resolution (no camera
// or printer run). A file that states its two resolutions apart (by more
// than 1 %) holds each axis to its own within 10 %. Otherwise the two must
// lie within 5 % of each other where the file states them equal or the
// run is scanned, and within 10 % of the file's own when scanned. A file
// that states none, not scanned, holds the location to nothing: scanners
// may sample the axes differently.
std::string located_target_mismatch(const TargetLocation& t, double stored_x, double stored_y,
                                    bool scanned, const std::string& image,
                                    const std::string& datafile);

// The refusal of a target that does not match its data file, `finding`
// being what disagrees: "the target in IMAGE does not match DATAFILE
// (FINDING): is it the right data file?".
std::string target_mismatch_line(const std::string& image, const std::string& datafile,
                                 const std::string& finding);

using MmPoint = std::pair<double, double>;  // target mm

// Whether the data file's frame, placed by T (target mm to scan pixels),
// covers a printed target even where its densities disagree: every density
// and corner patch inside the image, at most a quarter of them showing a
// spread of gray a printed patch does not have, and nearly every place of
// bare paper (`paper`) lighter than most of them.
bool printed_target_at(const TargetModel& m, const CoarseImage& ci, const Affine& T,
                       const std::vector<MmPoint>& paper);

// What in a located sine target disagrees with its data file's layout, ""
// when nothing: density patches whose grays do not follow the order of the
// densities it states ("its density patches do not follow the densities it
// states: 3 of 16 out of order"), or a sine patch where the scan shows bare
// paper ("it has no sine patch at 3 cy/mm, where the data file states
// one"). Grays are read from the coarse image, in which the paper is light.
std::string layout_finding(const TargetModel& m, const CoarseImage& ci, const Affine& T,
                           const std::vector<MmPoint>& paper);

// File names for the pages and tables of a set of reports, after their images.
#pragma once

#include <string>
#include <vector>

// One name per image, in order: the image's file name without folder and
// extension, every character other than a letter, digit, '.', '-' or '_'
// replaced by '_' ("report" when nothing is left). A name already given, or
// one a batch keeps for itself ("index" the page, "summary" the tables),
// gets "-2", "-3" ... appended; so does one of `taken` (the names of the
// scans kept from an earlier batch).
std::vector<std::string> names_after_images(const std::vector<std::string>& image_files,
                                            const std::vector<std::string>& taken = {});

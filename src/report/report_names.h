// File names for the pages and tables of a set of reports, after their images.
#pragma once

#include <string>
#include <vector>

// One name per image, in order: the image's file name without folder (after
// the last '/' or '\') and extension, as file_name_text keeps it: every
// character but the controls, and a byte outside UTF-8 as \u00XX ("report"
// when nothing is left). A name already given, or
// one a batch keeps for itself ("index" the page, "summary" the tables),
// gets "-2", "-3" ... appended; so does one of `taken` (the names of the
// scans kept from an earlier batch).
std::vector<std::string> names_after_images(const std::vector<std::string>& image_files,
                                            const std::vector<std::string>& taken = {});

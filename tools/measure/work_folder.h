// The batch's work folder DIR/.mtf-measure-XXXXXX, where every scan is
// measured in a folder of its own. It names its owner (process id, host,
// process id namespace), so that the next batch into DIR can tell a folder
// left by a killed batch from one still in use, and remove only the former.
#pragma once

#include <string>

// Makes a new work folder in `dir` and returns its absolute path; "" with
// the reason on standard error when it cannot.
std::string make_work_folder(const std::string& dir);

// Removes the work folders in `dir` whose owner has provably ended: one of
// this host and process id namespace whose process id is no longer alive;
// and with each, the temporary output files of that process in `dir`
// (report/output_file.h). A folder without its owner's name, or of a live
// process, stays, and so does every other file.
void remove_stale_work_folders(const std::string& dir);

// Removes `path` and everything in it, never following a link.
void remove_tree(const std::string& path);

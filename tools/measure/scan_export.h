// The files mtf-measure writes: per scan NAME.report.txt, NAME.json,
// NAME.csv, NAME.svg and the page NAME.html (and NAME_box.tif with option
// d), and per batch summary.csv, summary.json and the page index.html.
#pragma once

#include <string>
#include <vector>

#include "scan_outcome.h"

// Writes the files of one scan into `dir` (only NAME.json for a scan that was
// not measured), the page with `html`. Returns false, with the reason on
// standard error, when one cannot be written.
bool write_scan_files(const ScanOutcome& scan, const std::string& dir, bool html);

// Writes DIR/summary.csv and DIR/summary.json, one row per scan in
// command-line order.
bool write_summary(const std::vector<ScanOutcome>& scans, const std::string& dir);

// The files of the scan named `name`, with the page (`html`) and the
// diagnostic image (`box`); the batch's own files, the index with `html`.
std::vector<std::string> scan_file_names(const std::string& name, bool html, bool box);
std::vector<std::string> batch_file_names(bool html);

// Every path the files of a batch may take in `dir`: the batch's own and
// those of the scans named `names`, with the pages (`html`) and the
// diagnostic images (`box`).
std::vector<std::string> output_paths(const std::string& dir, const std::vector<std::string>& names,
                                      bool html, bool box);

// Removes DIR/summary.csv, DIR/summary.json and DIR/index.html.
void remove_batch_files(const std::string& dir);

// Writes DIR/index.html: a row per scan in command-line order linking its
// page where DIR holds one, the scans not measured with their reason.
bool write_batch_index(const std::vector<ScanOutcome>& scans, const std::string& dir);

// The process that measures one scan: it runs mtf's own run loop on the
// scan, in a private folder, with the command line and the answers mtf
// would read, and leaves there the report (MTFOUT.txt), everything the run
// showed (console.txt), its scan record (record.txt) and, for the report
// page, the picture of where it measured (picture.png).
#pragma once

#include <string>

#include "measure_options.h"

struct ScanJob {
  std::string image;      // the scan, as given on the command line
  std::string data_file;  // its target data file, as given or found beside it
  std::string name;       // base name of its output files, unique in the batch
  std::string scratch;    // its private folder (absolute path)
  int threads = 0;        // threads of the run's crews; 0 for the environment's choice
};

// Files the child leaves in its folder.
extern const char kChildReport[];   // "MTFOUT.txt"
extern const char kChildConsole[];  // standard output and error of the run
extern const char kChildRecord[];   // the scan record
extern const char kChildPicture[];  // the page's diagnostic picture, PNG (with --html)

// "(a scan's process may add at most 16 GiB of memory: raise it with
// --memory-limit)" for a limit of `bytes`: what ends the reason of a scan
// that ran out of memory under the limit.
std::string memory_limit_note(unsigned long long bytes);

// Runs in a freshly forked child; never returns. Ends with mtf's status, or
// with status 3 when the scan could not be started (its reason in the record).
[[noreturn]] void run_scan_child(const ScanJob& job, const MeasureOptions& options);

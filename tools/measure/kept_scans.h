// The scans of earlier batches that a batch run with --keep lists beside
// its own: each measured scan's report and record stay in DIR/.mtf-batch,
// so that its row of the summary and the index is made again exactly as
// its own batch made it.
#pragma once

#include <string>

#include "output_manifest.h"
#include "scan_outcome.h"

// Saves what the scan's row is made from; false, with the reason on
// standard error, when it cannot be.
bool save_scan_state(const std::string& dir, const ScanOutcome& scan);

// Removes what save_scan_state saved of the scan named `name`.
void remove_scan_state(const std::string& dir, const std::string& name);

// The outcome of a scan of an earlier batch, as its manifest entry and its
// saved state give it.
ScanOutcome kept_outcome(const std::string& dir, const ManifestScan& scan);

// The output folder as the batch's own. A batch takes the folder's lock,
// records every file it writes, as it writes it, in the folder's manifest,
// and once its summary is written removes what the earlier batches wrote
// there (with --keep, only the files of the scans it measured again; the
// others it lists in its summary and index). A batch that is stopped, or
// cannot write all its files, leaves the earlier files as they were, listed
// for the next batch to remove: the manifest lists whatever is left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "measure_options.h"
#include "output_lock.h"
#include "output_manifest.h"
#include "scan_outcome.h"

// The earlier scans a batch of `images` keeps, by the options: with --keep
// those measured from other images, else none.
std::vector<ManifestScan> scans_kept(const Manifest& earlier, const std::vector<std::string>& images,
                                     bool keep);

class BatchFolder {
 public:
  explicit BatchFolder(const MeasureOptions& o) : o_(o) {}

  // Takes the folder (which must exist) for a batch of `images`. False,
  // with the reason on standard error, when it cannot be taken: another
  // batch holds it, or its manifest cannot be written.
  bool take(const std::vector<std::string>& images);

  // The scans kept from earlier batches, in their order.
  const std::vector<ScanOutcome>& kept() const { return kept_; }

  // Records a scan's files once written, and what a later --keep needs of it.
  bool add_scan(const ScanOutcome& scan);
  // Records the summary and the index once written, and removes the earlier
  // batches' files not kept, but for any of `inputs`.
  bool add_batch_files(const std::vector<std::string>& inputs);

 private:
  const MeasureOptions& o_;
  std::unique_ptr<OutputLock> lock_;
  Manifest manifest_;
  std::vector<ScanOutcome> kept_;
};

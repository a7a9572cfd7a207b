// The output folder's record of what mtf-measure wrote into it, DIR/.mtf-batch/
// manifest: per scan its name, inputs and files, the batch's own files, and
// the files of earlier batches not yet removed, each file with the size and
// time it had when written. A batch into the folder removes what the record
// lists of earlier batches, and only that, so that nothing in it is stale or
// unlisted, and no file a batch did not write is touched.
#pragma once

#include <string>
#include <vector>

#include "input_listing.h"

// The folder beside the outputs where the batch keeps its own files.
extern const char kBatchFolder[];  // ".mtf-batch"

struct WrittenFile {
  std::string name;          // in the output folder
  long long size = 0;        // bytes, as written
  long long mtime_ns = 0;    // modification time, as written
};

struct ManifestScan {
  std::string name, image, data_file;  // its output name and its inputs as given
  bool measured = false;
  std::string error;                   // why not measured
  std::vector<WrittenFile> files;
};

struct Manifest {
  std::vector<ManifestScan> scans;      // in the order of the summary
  std::vector<WrittenFile> batch_files;  // the summary and the index
  // Files of scans of earlier batches, listed no more, that the batch now
  // writing removes once it has written its own (a batch stopped before
  // that leaves them here for the next one).
  std::vector<WrittenFile> earlier;
};

// The manifest of `dir`; an empty one when there is none (or none it can read).
Manifest read_manifest(const std::string& dir);
// Writes it whole or not at all; false, with the reason on standard error,
// when it cannot.
bool write_manifest(const std::string& dir, const Manifest& manifest);

// Each of `names` in `dir` as it now stands; the missing ones left out.
std::vector<WrittenFile> written_files(const std::string& dir, const std::vector<std::string>& names);

// The files of a manifest as entries, for a listing to pass over.
std::vector<FileEntry> manifest_entries(const std::string& dir, const Manifest& manifest);

// Removes each of `files` from `dir` that is still as it was written. One
// changed since (another size or time, or no longer a plain file) stays, and
// so does one of `inputs`: each such file gets a line on standard error.
void remove_written(const std::string& dir, const std::vector<WrittenFile>& files,
                    const std::vector<std::string>& inputs);

/*
 * Keeps the folder's manifest in step with a running batch. The take call comes first: it locks
 * the folder, reads the earlier manifest and splits it into scans kept and files due for removal.
 * Each add_scan then appends an entry and rewrites the manifest, and add_batch_files ends the
 * batch by removing the files still due. The three share manifest_, which is held in memory and
 * written out at each step.
 */
#include "batch_folder.h"

#include <cstdio>
#include <set>

#include "kept_scans.h"
#include "scan_export.h"

std::vector<ManifestScan> scans_kept(const Manifest& earlier, const std::vector<std::string>& images,
                                     bool keep) {
  std::vector<ManifestScan> kept;
  const std::set<std::string> measured_now(images.begin(), images.end());
  for (const ManifestScan& s : earlier.scans)
    if (keep && !measured_now.count(s.image)) kept.push_back(s);
  return kept;
}

bool BatchFolder::take(const std::vector<std::string>& images) {
  lock_.reset(new OutputLock(o_.out_dir));
  if (!lock_->held()) {
    fprintf(stderr, "mtf-measure: %s\n", lock_->why().c_str());
    return false;
  }
  const Manifest earlier = read_manifest(o_.out_dir);
  manifest_.scans = scans_kept(earlier, images, o_.keep);
  manifest_.earlier = earlier.earlier;
  // What older batches left behind and the last batch's summary files go into one list, so
  // leftovers carry over until a batch finishes.
  manifest_.earlier.insert(manifest_.earlier.end(), earlier.batch_files.begin(), earlier.batch_files.end());
  std::set<std::string> kept_names;
  for (const ManifestScan& s : manifest_.scans) {
    kept_names.insert(s.name);
    kept_.push_back(kept_outcome(o_.out_dir, s));
  }
  for (const ManifestScan& s : earlier.scans) {
    // A scan not kept has its files listed only, and they stay on disk until add_batch_files; its
    // saved state goes at once.
    if (kept_names.count(s.name)) continue;
    manifest_.earlier.insert(manifest_.earlier.end(), s.files.begin(), s.files.end());
    remove_scan_state(o_.out_dir, s.name);
  }
  return write_manifest(o_.out_dir, manifest_);
}

bool BatchFolder::add_scan(const ScanOutcome& s) {
  // A scan not measured has its JSON only; a file of its other names is
  // not this batch's.
  const bool box = !s.record.diagnostic_image.empty();
  std::vector<std::string> names = scan_file_names(s.job.name, o_.html, box);
  // Keeps the first name alone, so scan_file_names must put the JSON first.
  if (!s.measured) names.resize(1);
  manifest_.scans.push_back({s.job.name, s.job.image, s.job.data_file, s.measured, s.error,
                             written_files(o_.out_dir, names)});
  const bool saved = save_scan_state(o_.out_dir, s);
  // The write stands before saved, so the manifest is written even when the state could not be
  // saved.
  return write_manifest(o_.out_dir, manifest_) && saved;
}

bool BatchFolder::add_batch_files(const std::vector<std::string>& inputs) {
  manifest_.batch_files = written_files(o_.out_dir, batch_file_names(o_.html));
  // An earlier file at a name this batch wrote is this batch's now.
  std::set<std::string> now;
  for (const ManifestScan& s : manifest_.scans)
    for (const WrittenFile& f : s.files) now.insert(f.name);
  for (const WrittenFile& f : manifest_.batch_files) now.insert(f.name);
  std::vector<WrittenFile> gone;
  for (const WrittenFile& f : manifest_.earlier)
    if (!now.count(f.name)) gone.push_back(f);
  remove_written(o_.out_dir, gone, inputs);
  manifest_.earlier.clear();
  return write_manifest(o_.out_dir, manifest_);
}

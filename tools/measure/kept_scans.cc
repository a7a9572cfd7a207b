/*
 * Stores a measured scan's report text and record as two files in the batch folder, named after
 * the scan, and turns them back into an outcome later. Both directions build the paths with
 * state_path, so a change there loses the state already saved.
 */
#include "kept_scans.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "report/output_file.h"

namespace {

std::string state_path(const std::string& dir, const std::string& name, const char* kind) {
  return dir + "/" + kBatchFolder + "/" + name + kind;
}

const char kRecord[] = ".record", kReport[] = ".report";

}  // namespace

bool save_scan_state(const std::string& dir, const ScanOutcome& s) {
  // Clearing first means a scan that now fails leaves no stale state, and the record appended
  // below starts afresh.
  remove_scan_state(dir, s.job.name);
  if (!s.measured) return true;
  const std::string record = state_path(dir, s.job.name, kRecord);
  std::string why = write_output_file(state_path(dir, s.job.name, kReport),
                                      [&](std::ostream& out) { out << s.report_text; });
  if (why.empty() && !append_scan_record(record, s.record, true, true)) why = "cannot write " + record;
  if (!why.empty())
    fprintf(stderr, "mtf-measure: cannot keep the results of %s for a later batch: %s\n",
            s.job.image.c_str(), why.c_str());
  return why.empty();
}

void remove_scan_state(const std::string& dir, const std::string& name) {
  for (const char* kind : {kRecord, kReport}) unlink(state_path(dir, name, kind).c_str());
}

ScanOutcome kept_outcome(const std::string& dir, const ManifestScan& m) {
  ScanJob job;
  job.name = m.name;
  job.image = m.image;
  job.data_file = m.data_file;
  // An unmeasured scan has no saved state; its error comes from the manifest alone.
  if (!m.measured) {
    ScanOutcome out;
    out.job = job;
    out.error = m.error;
    return out;
  }
  // A report that cannot be opened reads as empty text and raises no error here.
  std::ifstream in(state_path(dir, m.name, kReport), std::ios::binary);
  std::ostringstream report;
  report << in.rdbuf();
  return outcome_of_run(job, report.str(), read_scan_record(state_path(dir, m.name, kRecord)));
}

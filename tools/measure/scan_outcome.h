// Reading back what the process of one scan left in its folder: measured
// (the report, parsed with mtf-report's parser, and the scan record) or not
// measured, with the reason.
#pragma once

#include <string>

#include "report/report_model.h"
#include "scan_child.h"
#include "scan_record.h"

struct ScanOutcome {
  ScanJob job;
  bool measured = false;
  std::string error;        // why not, when not measured
  ScanRecord record;
  Report report;            // when measured; a camera run's with the run's resolution and scale
  std::string report_text;  // the report as mtf appended it to MTFOUT.txt
};

// A scan's verdict in the words of every output (verdict_word, or
// kErrorVerdict when it was not measured) and its reason: why it was not
// checked or not measured, "" otherwise.
struct ScanVerdict {
  std::string word, reason;
};
ScanVerdict scan_verdict(const ScanOutcome& scan);

// `wait_status` is the child's status as waitpid gives it.
ScanOutcome collect_scan(const ScanJob& job, int wait_status);

// The outcome of a run that ended with its report: the report parsed, with
// what the record adds to it; not measured when the report cannot be read.
ScanOutcome outcome_of_run(const ScanJob& job, const std::string& report_text,
                           const ScanRecord& record);

// The message that ended a run, from everything the run showed: its last
// paragraph, after the end-of-report frame and the prompts around it, on
// one line.
std::string failure_reason(const std::string& console);

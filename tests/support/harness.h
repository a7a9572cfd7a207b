// Runs a real program in a scratch folder with given standard input and
// captures everything it shows: standard output, standard error, the exit
// status and the report file it leaves.
#pragma once

#include <string>
#include <vector>

#include "support/scratch_dir.h"

struct RunResult {
  std::string out;     // standard output
  std::string err;     // standard error
  int status = -1;     // exit status as the shell sees it (255 for -1); -1 if killed
  std::string report;  // contents of MTFOUT.txt after the run, "" when absent
};

// In a forked child whose descriptors are set: becomes `program` with
// `args` (ending with status 127 when it cannot).
[[noreturn]] void exec_program(const std::string& program, const std::vector<std::string>& args);

// Runs `program` with `args` in folder `dir`, feeding `input` on standard
// input (then end of input). Kills the program after timeout_s seconds.
RunResult run_program_in(const std::string& dir, const std::string& program,
                         const std::vector<std::string>& args, const std::string& input,
                         int timeout_s = 60);

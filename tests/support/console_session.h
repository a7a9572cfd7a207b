// Runs a program the way an operator at a terminal sees it: standard output
// and standard error on one pseudo-terminal (so standard output is line
// buffered, as on a terminal), and each answer typed only once the program
// waits to read standard input, echoed there as the terminal would show it.
#pragma once

#include <string>
#include <vector>

#include "support/harness.h"

// Runs `program` with `args` in folder `dir`, typing the `answers` one line
// each, then ending the input. The result's `out` is the whole transcript,
// answers included; `err` stays empty. Kills the program after timeout_s
// seconds.
RunResult run_at_terminal(const std::string& dir, const std::string& program,
                          const std::vector<std::string>& args,
                          const std::vector<std::string>& answers, int timeout_s = 60);

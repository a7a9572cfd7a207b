// Runs a piece of the program in a forked child of the test, for stages
// that end the run on bad input: captures what it shows and its status.
#pragma once

#include <functional>
#include <string>

#include "support/harness.h"

// Runs `body` in a child whose working folder is `dir`, with `input` on
// standard input. A body that returns ends the child with status 0, one that
// ends the run (mtfexit) with the status of its end. The
// result's report is the child's "MTFOUT.txt" in `dir` (the body opens it).
RunResult run_in_child(const ScratchDir& dir, const std::function<void()>& body,
                       const std::string& input = "");

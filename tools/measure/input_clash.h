// Whether a batch would write over its own inputs: with the output folder
// the scans' own folder, the report of a.tif (a.report.txt) is the data
// file of a scan a.report.tif, and a_box.tif may be a scan of its own.
#pragma once

#include <string>
#include <vector>

// The first of `outputs` that is one of `inputs`, as "OUTPUT would replace
// the input INPUT"; "" when none is. Two names are one file when they lead
// to the same directory entry (or the input is a link to the output), or,
// where no output is there yet, when they are the same path once resolved.
std::string output_over_input(const std::vector<std::string>& outputs,
                              const std::vector<std::string>& inputs);

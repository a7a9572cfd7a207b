// Generator arguments as the parameter of a test that runs once per
// generated target: each case is a test of its own, named after its
// arguments, so that ctest spreads the cases over its jobs and a failure
// names the target.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GeneratorArgs = std::vector<std::string>;

// The arguments as a test name: "--ppi 600,540 --skew -0.5" gives
// "ppi_600x540_skew_m0p5", no arguments "defaults".
std::string generator_case_name(const testing::TestParamInfo<GeneratorArgs>& info);

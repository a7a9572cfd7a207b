// Names for the cases of parameterised tests, so that each case is a test
// of its own that ctest spreads over its jobs and a failure names: generator
// arguments as the parameter of a test that runs once per generated target,
// or a case of a table that carries its own name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GeneratorArgs = std::vector<std::string>;

// The arguments as a test name: "--ppi 600,540 --skew -0.5" gives
// "ppi_600x540_skew_m0p5", no arguments "defaults".
std::string generator_case_name(const testing::TestParamInfo<GeneratorArgs>& info);

// Words as a test name: "skewed, PIV" gives "skewed_PIV".
std::string test_name(const std::string& words);

// The name of a table's case from its `name` member.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  return test_name(info.param.name);
}

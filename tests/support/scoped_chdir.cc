#include "support/scoped_chdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

// A failure throws, so that the test stops before it writes anywhere else.
ScopedChdir::ScopedChdir(const std::string& dir) {
  char* cwd = getcwd(nullptr, 0);
  if (!cwd) throw std::runtime_error("cannot read the working folder");
  previous_ = cwd;
  free(cwd);
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
}

ScopedChdir::~ScopedChdir() { EXPECT_EQ(chdir(previous_.c_str()), 0) << previous_; }
